#pragma once

#include "db/WorkRows.h"
#include "dev/DevCardRules.h"
#include "dev/DevTabPanel.h"
#include "dev/DevTeamTab.h"

#include <QList>

#include <optional>

class QVBoxLayout;
class Spinner;

// The Team tab: the three tiles, the member and the "Sync Members" button beside the project's running terminals,
// and the role buttons over the registered agents. Drawn anew only when what it shows changes; the terminals' ages
// are checked every few seconds.
class DevTeamPanel final : public DevTabPanel
{
    Q_OBJECT

public:
    explicit DevTeamPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);

    bool syncIndicatorShown() const;
    // The titles of the running-work cards, the agent cards' titles, and the member line "name|role|status".
    QStringList runningTitles() const;
    QStringList agentTitles() const;
    QString memberLine() const;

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

    void refresh() override;
    void rebuild(const Shown& shown);

    QVBoxLayout* m_members;
    QVBoxLayout* m_running;
    QVBoxLayout* m_agents;
    Spinner* m_syncing;
    std::optional<Shown> m_shown;
};
