#pragma once

#include "db/WorkRows.h"
#include "dev/DevCardRules.h"
#include "dev/DevTeamTab.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class DevWorkspaceController;
class MessageBar;
class PillButton;
class QVBoxLayout;
class Spinner;

// The Team tab: the three tiles, the member and the "Sync Members" button beside the project's running terminals,
// and the role buttons over the registered agents. Drawn anew only when what it shows changes; the terminals' ages
// are checked every few seconds.
class DevTeamPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit DevTeamPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);

    PillButton* button(const QString& caption) const;
    bool syncIndicatorShown() const;
    // The titles of the running-work cards, the agent cards' titles, and the member line "name|role|status".
    QStringList runningTitles() const;
    QStringList agentTitles() const;
    QString memberLine() const;
    QString errorText() const;

private:
    struct Shown
    {
        QList<DevSignal> tiles;
        DevMemberCard member;
        QString memberNote;
        QList<DevPresenceCard> running;
        QList<WorkAgentRecord> agents;

        bool operator==(const Shown&) const = default;
    };

    void refresh();
    void rebuild(const Shown& shown);

    DevWorkspaceController* m_controller;
    QVBoxLayout* m_tiles;
    QVBoxLayout* m_members;
    QVBoxLayout* m_running;
    QVBoxLayout* m_agents;
    QList<PillButton*> m_buttons;
    Spinner* m_syncing;
    MessageBar* m_error;
    std::optional<Shown> m_shown;
    QTimer m_ageTimer;
};
