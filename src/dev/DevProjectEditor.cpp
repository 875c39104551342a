#include "dev/DevProjectEditor.h"

#include "base/AppPaths.h"
#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "dev/DevSelections.h"
#include "dev/DevText.h"
#include "dev/DevWorkspaceController.h"
#include "platform/FolderChooser.h"

#include <QDir>

DevProjectEditor::DevProjectEditor(DevWorkspaceController& controller)
    : m_controller(controller)
{
}

QString DevProjectEditor::hostBadge(const QString& host)
{
    return host == QLatin1String("mac") ? QStringLiteral("Mac") : QStringLiteral("Server");
}

bool DevProjectEditor::canSave(const QString& draftName)
{
    return !draftName.trimmed().isEmpty();
}

void DevProjectEditor::chooseRepoFolder(FolderChooser& chooser)
{
    const QString drafted = m_controller.state().projectDraftRepoPath;
    const QString start = drafted.isEmpty() ? QDir::homePath() : AppPaths::expandHome(drafted);
    const std::optional<QString> chosen = chooser.chooseFolder(start);
    if (!chosen)
        return;
    m_controller.updateState([&](DevWorkspaceState& state) { state.projectDraftRepoPath = *chosen; });
}

void DevProjectEditor::useCurrentTerminalDirectory()
{
    const QString folder = DevSelections::shellDirectory(m_controller.selectedProject());
    m_controller.updateState([&](DevWorkspaceState& state) { state.projectDraftRepoPath = folder; });
}

Result<void> DevProjectEditor::save()
{
    const DevWorkspaceState& state = m_controller.state();
    const QString name = state.projectDraftName.trimmed();
    LocalDB* db = m_controller.dependencies().db;
    if (name.isEmpty() || !db)
        return {};
    // A typed slug is normalised as typed, blanks and all.
    const QString slug
        = DevText::normalizedProjectSlug(state.projectDraftSlug.isEmpty() ? name : state.projectDraftSlug);
    QString controlDir = state.projectDraftControlDir.trimmed();
    if (controlDir.isEmpty())
        controlDir = QStringLiteral("~/qorv/state/projects/") + slug;
    std::optional<QString> savedId;
    if (db->tableExists(QStringLiteral("project"))) {
        savedId = OpsQueries(*db).upsertOpsProject(state.projectEditingId, slug, name, state.projectDraftGoal.trimmed(),
                                                   state.projectDraftStatus, state.projectDraftPriority,
                                                   state.projectDraftCategory.trimmed(), controlDir,
                                                   state.projectDraftRepoPath.trimmed(), state.projectDraftHost);
        if (!savedId)
            return db->failure(QStringLiteral("Saving the project"));
    }
    if (savedId)
        m_controller.selectProject(*savedId);
    m_controller.setSheetPresented(DevWorkspaceSheet::ProjectEditor, false);
    m_controller.refresh(true);
    return {};
}
