#include "dev/sheets/DevProjectEditor.h"

#include "base/AppPaths.h"
#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "db/WorkQueries.h"
#include "dev/kit/DevText.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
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

QString DevProjectEditor::projectTitle(const QString& projectId) const
{
    for (const OpsProjectRow& row : m_controller.state().projects) {
        if (row.id == projectId)
            return QStringLiteral("the project \"%1\"").arg(DevSelections::projectTitle(row).left(200));
    }
    return QStringLiteral("another project");
}

std::optional<QString> DevProjectEditor::editedSlug() const
{
    const std::optional<QString>& editing = m_controller.state().projectEditingId;
    if (!editing)
        return std::nullopt;
    for (const OpsProjectRow& row : m_controller.state().projects) {
        if (row.id == *editing)
            return row.slug;
    }
    return std::nullopt;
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
        // The check and the writes in one press, so no project can take the slug in between.
        LocalDB::Press press(*db, QStringLiteral("Saving the project"));
        if (!press.isActive())
            return press.failure();
        OpsQueries ops(*db);
        // The write matches a project by its slug too: a new project, or an edited one given another's slug, would
        // overwrite that project.
        const std::optional<QString> holder = ops.resolveOpsProjectId(slug);
        if (holder && holder != state.projectEditingId)
            return Failure { QStringLiteral("Saving the project failed: the slug \"%1\" belongs to %2")
                                 .arg(slug, projectTitle(*holder)) };
        const std::optional<QString> previousSlug = editedSlug();
        const Result<QString> saved = ops.upsertOpsProject(
            state.projectEditingId, slug, name, state.projectDraftGoal.trimmed(), state.projectDraftStatus,
            state.projectDraftPriority, state.projectDraftCategory.trimmed(), controlDir,
            state.projectDraftRepoPath.trimmed(), state.projectDraftHost);
        if (!saved.ok())
            return Failure { saved.error() };
        savedId = *saved;
        // The project's work hangs under its "dev" context, found by slug: a new slug takes the context along.
        if (previousSlug) {
            const Result<void> moved = WorkQueries(*db).moveWorkContextSlug(
                QStringLiteral("dev"), previousSlug->toLower().trimmed(), slug.toLower().trimmed(), db->isoNow());
            if (!moved.ok())
                return moved;
        }
        if (const Result<void> committed = press.commit(); !committed.ok())
            return committed;
    }
    if (savedId)
        m_controller.selectProject(*savedId);
    m_controller.setSheetPresented(DevWorkspaceSheet::ProjectEditor, false);
    m_controller.refresh(true);
    return {};
}
