#pragma once

#include "base/Result.h"
#include "dev/kit/DevCardRules.h"
#include "dev/workspace/DevWorkspaceState.h"

#include <QList>
#include <QString>
#include <QStringList>

class DevWorkspaceController;

// A lane of the task board: the items whose status is one of `statuses` exactly.
struct DevLane
{
    QString title;
    QString subtitle;
    QStringList statuses;
};

// The Tasks tab's board over the selected project's dev work items, and its quick Task and Bug buttons. Each lane
// shows its first items in the order of the project's list, taken for it (DevWorkspaceReader). GUI thread only.
class DevTasksTab final
{
public:
    // A lane shows this many cards; its count counts them all.
    static constexpr int laneCardLimit = 4;

    explicit DevTasksTab(DevWorkspaceController& controller);

    // Open, Bugs, Blocked and Evidence.
    static QList<DevSignal> tiles(const DevWorkspaceState& state);
    // Inbox, Doing, Blocked and Review.
    static const QList<DevLane>& lanes();
    // Where the rows come from: what makes the first one without items, else what feeds the board.
    static DevDefinition help(const DevWorkspaceState& state);
    static QString transcriptCaption(bool transcriptAvailable);

    // Each writes one open placeholder item for the selected project and refreshes; nothing without a project, and
    // only the refresh without the work_item table. A failed insert is the failure.
    Result<void> createQuickTask();
    Result<void> createQuickBug();

private:
    Result<void> createQuickItem(bool bug);

    DevWorkspaceController& m_controller;
};
