#pragma once

#include "settings/ChannelCardModel.h"

#include <QList>
#include <QWidget>

class AccountRowView;
class QPushButton;
class SettingsCard;
class SettingsController;

// One channel card: its accounts as rows, each followed by a divider, then the add button (the iMessage card shows
// its button and hint only while it has no account).
class ChannelCardView final : public QWidget
{
    Q_OBJECT

public:
    ChannelCardView(SettingsController* controller, const ChannelCard& card, QWidget* parent = nullptr);

    SettingsCard* card() const { return m_card; }
    const QList<AccountRowView*>& rows() const { return m_rows; }
    // Null while the card shows no button.
    QPushButton* addButton() const { return m_add; }

private:
    SettingsCard* m_card;
    QList<AccountRowView*> m_rows;
    QPushButton* m_add = nullptr;
};
