#pragma once

#include "settings/ChannelCardModel.h"

#include <QList>
#include <QWidget>

#include <memory>

class AccountRowView;
struct AccountRowSeed;
class QPushButton;
class QVBoxLayout;
class SettingsCard;
class SettingsController;
template<class Seed, class Row> class KeyedRows;

// One channel card: its accounts as rows, each followed by a divider, then the add button (the iMessage card shows
// its button and hint only while it has no account). The rows follow the accounts in place.
class ChannelCardView final : public QWidget
{
    Q_OBJECT

public:
    ChannelCardView(SettingsController* controller, const ChannelCard& card, QWidget* parent = nullptr);
    ~ChannelCardView() override;

    SettingsCard* card() const { return m_card; }
    const QList<AccountRowView*>& rows() const;
    // Null while the card shows no button.
    QPushButton* addButton() const { return m_add; }

private:
    void refresh();
    void placeAddButton(bool shown);

    SettingsController* m_controller;
    ChannelCard m_channel;
    QVBoxLayout* m_column;
    SettingsCard* m_card;
    std::unique_ptr<KeyedRows<AccountRowSeed, AccountRowView>> m_rows;
    QPushButton* m_add = nullptr;
    QWidget* m_hint = nullptr;
};
