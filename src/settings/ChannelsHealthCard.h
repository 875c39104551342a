#pragma once

#include <QStringList>
#include <QWidget>

class SettingsCard;
class SettingsController;

// The overview above the channel cards once an account exists: every account of every channel in stored order, with
// its badge, its address or name, and its engine's state. It offers no action. Its lines follow the accounts in place.
class ChannelsHealthCard final : public QWidget
{
    Q_OBJECT

public:
    explicit ChannelsHealthCard(SettingsController* controller, QWidget* parent = nullptr);

    SettingsCard* card() const { return m_card; }
    // Each line's "name: status", for checks.
    const QStringList& lines() const { return m_lines; }

private:
    SettingsCard* m_card;
    QStringList m_lines;
};
