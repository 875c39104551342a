#pragma once

#include "db/WorkRows.h"
#include "dev/kit/DevCardRules.h"
#include "dev/tabs/DevTabPanel.h"
#include "dev/tabs/DevTeamTab.h"

#include <QList>

#include <memory>
#include <optional>

class QVBoxLayout;
class ClampedText;
class Spinner;
template<class Record> class RecordBlock;
template<class Record> class RecordRows;

// The Team tab: the three tiles, the member and the "Sync Members" button beside the project's running terminals,
// and the role buttons over the registered agents. Only what changed is drawn again, a card at a time; the terminals'
// ages are checked every few seconds.
class DevTeamPanel final : public DevTabPanel
{
    Q_OBJECT

public:
    explicit DevTeamPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);
    ~DevTeamPanel() override;

    bool syncIndicatorShown() const;
    // The titles of the running-work cards, the agent cards' titles, and the member line "name|role|status".
    QStringList runningTitles() const;
    QStringList agentTitles() const;
    QString memberLine() const;
    // The running-work and agent cards' widgets, in order.
    QList<QWidget*> cardWidgets() const;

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
    std::unique_ptr<RecordBlock<DevMemberCard>> m_member;
    ClampedText* m_memberNote;
    QWidget* m_noRunning;
    std::unique_ptr<RecordRows<DevPresenceCard>> m_runningRows;
    QWidget* m_noAgents;
    std::unique_ptr<RecordRows<WorkAgentRecord>> m_agentRows;
    std::optional<Shown> m_shown;
};
