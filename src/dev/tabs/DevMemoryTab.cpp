#include "dev/tabs/DevMemoryTab.h"

#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "dev/kit/DevText.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"

DevMemoryTab::DevMemoryTab(DevWorkspaceController& controller)
    : m_controller(controller)
{
}

QList<DevSignal> DevMemoryTab::tiles(const DevWorkspaceState& state)
{
    const int approved = DevSelections::approvedMemoryCount(state);
    const int review = DevSelections::proposedMemoryCount(state);
    return {
        { QStringLiteral("Approved"), QString::number(approved), QStringLiteral("ready for agents"), DevTone::Good },
        { QStringLiteral("Review"), QString::number(review), QStringLiteral("needs approval"),
          review == 0 ? DevTone::Neutral : DevTone::Warning },
        { QStringLiteral("Sources"), QString::number(state.devCounts.memorySources),
          QStringLiteral("terminal, browser, manual"), DevTone::Neutral },
    };
}

QString DevMemoryTab::draftTemplate(const QString& kind, const QString& projectName, const QString& compactFolder)
{
    if (kind == QLatin1String("gotcha"))
        return QStringLiteral("Gotcha for ") + projectName
            + QStringLiteral(":\n- What went wrong:\n- How to detect it:\n- Correct fix:\n- Evidence:");
    if (kind == QLatin1String("command"))
        return QStringLiteral("Useful command for ") + projectName + QStringLiteral(":\ncd ") + compactFolder
            + QStringLiteral("\ncommand:\nwhen to use:\nexpected output:");
    return QStringLiteral("Memory for ") + projectName + QStringLiteral(":\n- Fact:\n- Evidence:\n- Applies to:");
}

QString DevMemoryTab::emptyGroupText(const QString& title)
{
    return QStringLiteral("No ") + title.toLower() + QStringLiteral(" yet.");
}

DevDefinition DevMemoryTab::emptyHelp()
{
    return { QStringLiteral("No project memory yet"),
             { QStringLiteral("Proposed memory appears after a manual note or terminal transcript creates a "
                              "work_memory row."),
               QStringLiteral("Credentials, billing tokens, and private personal notes do not belong here.") } };
}

void DevMemoryTab::stageDraft(const QString& kind)
{
    const OpsProjectRow* project = m_controller.selectedProject();
    const QString name = project ? project->name : QStringLiteral("this project");
    const QString folder = DevText::compactPathLabel(DevSelections::shellDirectory(project));
    const QString draft = draftTemplate(kind, name, folder);
    m_controller.updateState([&](DevWorkspaceState& state) {
        state.memoryDraftKind = kind;
        state.memoryDraft = draft;
    });
}

Result<void> DevMemoryTab::propose()
{
    LocalDB* db = m_controller.dependencies().db;
    const QString body = m_controller.state().memoryDraft.trimmed();
    if (!m_controller.selectedProject() || !db || body.isEmpty())
        return {};
    const Result<QString> written = db->press(QStringLiteral("Proposing the memory"), [&] {
        NewWorkMemory memory;
        memory.contextId = m_controller.workContextForFiling();
        memory.module = QStringLiteral("dev");
        memory.kind = m_controller.state().memoryDraftKind;
        memory.body = body;
        memory.source = workConsoleAreaLabel(m_controller.context().area) + QStringLiteral(" Memory");
        memory.confidence = QStringLiteral("medium");
        memory.owner = owner;
        return WorkQueries(*db).insertWorkMemory(memory);
    });
    // What the user wrote is only let go once it is stored.
    if (written.ok()) {
        m_controller.updateState([](DevWorkspaceState& state) {
            state.memoryDraft.clear();
            state.memoryDraftKind = QStringLiteral("fact");
        });
    }
    m_controller.refresh(true);
    if (!written.ok())
        return Failure { written.error() };
    return {};
}

Result<void> DevMemoryTab::approve(const QString& memoryId, const QString& shownStatus)
{
    LocalDB* db = m_controller.dependencies().db;
    if (!db)
        return {};
    // An entry decided or removed meanwhile makes the press stale, not a failure: the refresh shows it as stored.
    const Result<WorkStatusChange> approved = db->press(QStringLiteral("Changing the memory proposal"), [&] {
        return WorkQueries(*db).updateWorkMemoryStatus(memoryId, shownStatus, QStringLiteral("approved"), owner);
    });
    m_controller.refresh(true);
    if (!approved.logIfFailed("DevMemoryTab.approve"))
        return Failure { approved.error() };
    return {};
}
