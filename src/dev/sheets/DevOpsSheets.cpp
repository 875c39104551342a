#include "dev/sheets/DevOpsSheets.h"

#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"

DevOpsSheets::DevOpsSheets(DevWorkspaceController& controller)
    : m_controller(controller)
{
}

bool DevOpsSheets::canSaveAsk(bool hasProject, bool busy, const QString& question)
{
    return hasProject && !busy && !question.trimmed().isEmpty();
}

bool DevOpsSheets::canSaveOrder(bool hasProject, const QString& body)
{
    return hasProject && !body.trimmed().isEmpty();
}

std::optional<QString> DevOpsSheets::orderTargetTab(const QString& target, const QList<OpsTabRow>& projectTabs)
{
    if (target != QLatin1String("First live tab"))
        return std::nullopt;
    for (const OpsTabRow& tab : projectTabs) {
        if (tab.isLive)
            return tab.id;
    }
    return std::nullopt;
}

void DevOpsSheets::saveAsk(const AssistantAnswer& answer)
{
    const OpsProjectRow* project = m_controller.selectedProject();
    LocalDB* db = m_controller.dependencies().db;
    const DevWorkspaceState& state = m_controller.state();
    const QString question = state.askDraftQuestion.trimmed();
    if (!project || !db || question.isEmpty())
        return;
    const Result<OpsAskRow> ask = db->press(QStringLiteral("Saving the ask"), [&] {
        return OpsQueries(*db).createOpsAsk(project->id, std::nullopt, QString(), question, state.askDraftUrgency);
    });
    if (!ask.logIfFailed("DevOpsSheets.saveAsk")) {
        const QString error
            = db->tableExists(QStringLiteral("ask")) ? ask.error() : QStringLiteral("Could not save ask row.");
        m_controller.updateState([&error](DevWorkspaceState& edited) { edited.askDraftError = error; });
        return;
    }
    m_controller.refresh(true);
    if (!m_controller.state().askDraftTarget.toLower().contains(QLatin1String("jex"))) {
        m_controller.setSheetPresented(DevWorkspaceSheet::OpsAsk, false);
        return;
    }
    if (!answer) {
        m_controller.updateState([](DevWorkspaceState& edited) {
            edited.askDraftError = QStringLiteral("Ask saved; JexAI could not answer: the assistant is not available "
                                                  "in this workspace");
        });
        return;
    }
    m_controller.updateState([](DevWorkspaceState& edited) { edited.askDraftBusy = true; });
    answer(*ask);
}

void DevOpsSheets::saveOrder()
{
    const OpsProjectRow* project = m_controller.selectedProject();
    LocalDB* db = m_controller.dependencies().db;
    const DevWorkspaceState& state = m_controller.state();
    const QString body = state.orderDraftBody.trimmed();
    if (!project || !db || body.isEmpty())
        return;
    const std::optional<QString> target
        = orderTargetTab(state.orderDraftTarget, DevSelections::selectedTabs(m_controller.state()));
    if (const Result<QString> order
        = db->press(QStringLiteral("Saving the order"),
                    [&] { return OpsQueries(*db).createOpsOrder(project->id, target, body, std::nullopt); });
        !order.ok()) {
        // The sheet's own words for a missing table; the reason for a write the database refused (busy, full).
        const QString error = db->tableExists(QStringLiteral("message"))
            ? order.error()
            : QStringLiteral("Could not save pending message row.");
        m_controller.updateState([&error](DevWorkspaceState& edited) { edited.orderDraftError = error; });
        return;
    }
    m_controller.setSheetPresented(DevWorkspaceSheet::OpsOrder, false);
    m_controller.refresh(true);
}
