#include "dev/tabs/DevSrsTab.h"

#include "db/DevQueries.h"
#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "dev/workspace/DevWorkspaceController.h"

DevSrsTab::DevSrsTab(DevWorkspaceController& controller)
    : m_controller(controller)
{
}

QList<QPair<QString, QString>> DevSrsTab::blocks(const std::optional<DevSRSRow>& srs)
{
    if (!srs)
        return {};
    return {
        { QStringLiteral("Overview"), srs->overview },
        { QStringLiteral("Requirements"), srs->requirements },
        { QStringLiteral("Modules"), srs->modules },
        { QStringLiteral("Acceptance"), srs->acceptance },
        { QStringLiteral("Open Questions"),
          srs->openQuestions.isEmpty() ? QStringLiteral("No open questions recorded.") : srs->openQuestions },
    };
}

Result<void> DevSrsTab::createSrs()
{
    const OpsProjectRow* project = m_controller.selectedProject();
    LocalDB* db = m_controller.dependencies().db;
    if (!project || !db)
        return {};
    const Result<void> result = db->press(QStringLiteral("Writing the project's requirements"),
                                          [&] { return DevQueries(*db).seedDevSRS(*project); });
    m_controller.refresh(true);
    return result;
}

Result<void> DevSrsTab::proposeDecision()
{
    LocalDB* db = m_controller.dependencies().db;
    if (!m_controller.selectedProject() || !db)
        return {};
    const Result<void> result = db->press(QStringLiteral("Proposing the decision"), [&]() -> Result<void> {
        if (!db->tableExists(QStringLiteral("work_decision")))
            return {};
        const std::optional<QString> contextId = m_controller.workContextForFiling();
        WorkDecisionProposal decision;
        decision.contextId = contextId;
        decision.module = QStringLiteral("dev");
        decision.title = QStringLiteral("Review project decision");
        decision.proposal = QStringLiteral("Use ") + workConsoleAreaLabel(m_controller.context().area)
            + QStringLiteral(" project SRS, tasks, browser QA, and shared memory as the default workflow.");
        decision.rationale = QStringLiteral("Keeps terminals, bugs, agents, and requirements connected.");
        decision.risk = QStringLiteral("normal");
        const QString now = db->isoNow();
        WorkQueries work(*db);
        if (const Result<QString> proposed = work.insertWorkDecision(decision, now); !proposed.ok())
            return Failure { proposed.error() };
        return work.touchWorkContext(contextId, now);
    });
    m_controller.refresh(true);
    return result;
}
