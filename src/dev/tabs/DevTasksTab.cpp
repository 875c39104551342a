#include "dev/tabs/DevTasksTab.h"

#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"

DevTasksTab::DevTasksTab(DevWorkspaceController& controller)
    : m_controller(controller)
{
}

QList<DevSignal> DevTasksTab::tiles(const DevWorkspaceState& state)
{
    // Counted over every item of the project: the loaded ones are the first 80, open ones first.
    const int open = DevSelections::openWorkCount(state);
    const int bugs = DevSelections::activeBugCount(state);
    const int blocked = state.devCounts.blocked;
    // An item whose source names both counts twice.
    const int evidence = state.devCounts.terminal + state.devCounts.browser;
    return {
        { QStringLiteral("Open"), QString::number(open), QStringLiteral("active tasks and bugs"), DevTone::Neutral },
        { QStringLiteral("Bugs"), QString::number(bugs), QStringLiteral("needs QA evidence"),
          bugs > 0 ? DevTone::Warning : DevTone::Neutral },
        { QStringLiteral("Blocked"), QString::number(blocked), QStringLiteral("needs decision or help"),
          blocked > 0 ? DevTone::Danger : DevTone::Neutral },
        { QStringLiteral("Evidence"), QString::number(evidence), QStringLiteral("terminal + browser"), DevTone::Good },
    };
}

const QList<DevLane>& DevTasksTab::lanes()
{
    static const QList<DevLane> all {
        { QStringLiteral("Inbox"), QStringLiteral("new or triage"), { QStringLiteral("open") } },
        { QStringLiteral("Doing"),
          QStringLiteral("active implementation"),
          { QStringLiteral("in_progress"), QStringLiteral("doing") } },
        { QStringLiteral("Blocked"), QStringLiteral("needs help or decision"), { QStringLiteral("blocked") } },
        { QStringLiteral("Review"),
          QStringLiteral("verify and close"),
          { QStringLiteral("review"), QStringLiteral("qa"), QStringLiteral("done") } },
    };
    return all;
}

DevDefinition DevTasksTab::help(const DevWorkspaceState& state)
{
    if (state.devWorkItems.isEmpty())
        return { QStringLiteral("No work items yet"),
                 { QStringLiteral("Tasks and bugs appear after a terminal capture, browser bug report, or manual task "
                                  "creates a work_item."),
                   QStringLiteral("Evidence appears when a terminal transcript or browser capture is attached to that "
                                  "work_item.") } };
    return { QStringLiteral("Work source"),
             { QStringLiteral("This board reads work_item rows for the selected dev project context."),
               QStringLiteral("Terminal and browser controls attach work_evidence to newly created items.") } };
}

QString DevTasksTab::transcriptCaption(bool transcriptAvailable)
{
    return transcriptAvailable ? QStringLiteral("selected shell can create evidence")
                               : QStringLiteral("open a shell to capture evidence");
}

Result<void> DevTasksTab::createQuickTask()
{
    return createQuickItem(false);
}

Result<void> DevTasksTab::createQuickBug()
{
    return createQuickItem(true);
}

Result<void> DevTasksTab::createQuickItem(bool bug)
{
    LocalDB* db = m_controller.dependencies().db;
    if (!m_controller.selectedProject() || !db)
        return {};
    // The project's context and the item are one press: under another program's write lock neither is written.
    const Result<void> result = db->press(QStringLiteral("Creating the work item"), [&]() -> Result<void> {
        if (!db->tableExists(QStringLiteral("work_item")))
            return {};
        const QString area = workConsoleAreaLabel(m_controller.context().area);
        NewWorkItem item;
        item.contextId = m_controller.workContextForFiling();
        item.module = QStringLiteral("dev");
        item.kind = bug ? QStringLiteral("bug") : QStringLiteral("task");
        item.title = bug ? QStringLiteral("Investigate reported bug") : QStringLiteral("Define next development task");
        item.status = QStringLiteral("open");
        item.priority = bug ? QStringLiteral("high") : QStringLiteral("normal");
        item.owner = bug ? QStringLiteral("unassigned") : QStringLiteral("Remy");
        item.source = bug ? QStringLiteral("qa") : QStringLiteral("planning");
        item.summary = bug ? QStringLiteral("Created manually from ") + area + QStringLiteral(" task board.")
                           : QStringLiteral("Created from ") + area + QStringLiteral(" task board.");
        if (const Result<QString> written = WorkQueries(*db).insertWorkItem(item); !written.ok())
            return Failure { written.error() };
        return {};
    });
    m_controller.refresh(true);
    return result;
}
