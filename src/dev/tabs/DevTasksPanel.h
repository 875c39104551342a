#pragma once

#include "db/DevRows.h"
#include "db/WorkRows.h"
#include "dev/tabs/DevTabPanel.h"

#include <QList>

#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class QLabel;
struct DevDefinition;
struct DevLane;

// The Tasks tab: the four tiles, the buttons that file tasks and bugs, the four lanes of task cards and the help
// block. Only what changed is drawn again: a card whose item changed, a lane's count, the tiles, the help.
class DevTasksPanel final : public DevTabPanel
{
    Q_OBJECT

public:
    explicit DevTasksPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);
    ~DevTasksPanel() override;

    QString caption() const;
    // A lane's count and the ids of its cards, "Inbox" to "Review".
    int laneCount(const QString& lane) const;
    QStringList laneCards(const QString& lane) const;
    // The card widgets of a lane, in order.
    QList<QWidget*> cardWidgets(const QString& lane) const;

private:
    struct Lane;

    void refresh() override;
    void rebuild();
    std::unique_ptr<Lane> makeLane(const DevLane& lane);
    const Lane* lane(const QString& title) const;

    QList<PillButton*> m_fromTerminal;
    QLabel* m_caption;
    std::vector<std::unique_ptr<Lane>> m_lanes;
    std::unique_ptr<RecordBlock<DevDefinition>> m_help;
    // What the last drawing showed: the loaded items (whether there are any), the lanes' cards and the figures.
    std::optional<std::tuple<QList<WorkItemRecord>, QList<QList<WorkItemRecord>>, DevWorkCounts>> m_shown;
};
