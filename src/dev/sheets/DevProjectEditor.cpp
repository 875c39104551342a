#include "dev/sheets/DevProjectEditor.h"

#include "base/AppPaths.h"
#include "base/OutsideText.h"
#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "db/WorkQueries.h"
#include "dev/kit/DevText.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "platform/FolderChooser.h"

#include <QDir>

#include <algorithm>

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

std::optional<QString> DevProjectEditor::contextHolding(const QString& slug) const
{
    LocalDB& db = *m_controller.dependencies().db;
    WorkQueries work(db);
    const QString module = QStringLiteral("dev");
    const QString contextSlug = slug.toLower().trimmed();
    const std::optional<WorkContextRow> holder = work.fetchWorkContextBySlug(module, contextSlug);
    if (!holder)
        return std::nullopt;
    const std::optional<QString>& editing = m_controller.state().projectEditingId;
    std::optional<WorkContextRow> own;
    if (editing) {
        const auto row = std::find_if(m_controller.state().projects.cbegin(), m_controller.state().projects.cend(),
                                      [&](const OpsProjectRow& project) { return project.id == *editing; });
        const QString currentSlug
            = row == m_controller.state().projects.cend() ? contextSlug : row->slug.toLower().trimmed();
        own = work.findProjectContext(module, *editing, currentSlug);
    }
    // A context that no project claims is taken over by a project that has none yet, as a refresh would.
    if (own ? own->id == holder->id : holder->externalRef.isEmpty())
        return std::nullopt;
    const QString title = holder->title.trimmed().isEmpty() ? holder->id : holder->title;
    return QStringLiteral("the work context \"%1\" of another project")
        .arg(OutsideText::line(title, OutsideText::wordUnits));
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
        // The project's work hangs under its "dev" context, which follows the project's slug: a slug that a context
        // not the project's own holds (another project's, or one a removed project left) would leave the project's
        // work behind and show that context's.
        if (const std::optional<QString> context = contextHolding(slug))
            return Failure {
                QStringLiteral("Saving the project failed: the slug \"%1\" belongs to %2").arg(slug, *context)
            };
        const Result<QString> saved = ops.upsertOpsProject(
            state.projectEditingId, slug, name, state.projectDraftGoal.trimmed(), state.projectDraftStatus,
            state.projectDraftPriority, state.projectDraftCategory.trimmed(), controlDir,
            state.projectDraftRepoPath.trimmed(), state.projectDraftHost);
        if (!saved.ok())
            return Failure { saved.error() };
        savedId = *saved;
        // The context takes the new slug now, so the old one is free at once for a project that wants it.
        OpsProjectRow project;
        project.id = *saved;
        project.slug = slug;
        project.name = name;
        project.goal = state.projectDraftGoal.trimmed();
        project.status = state.projectDraftStatus;
        // A context left behind would file the project's work under its old slug: the project is not saved either.
        if (const Result<std::optional<QString>> context = DevWorkspaceController::storeProjectContext(*db, project);
            !context.ok())
            return Failure { context.error() };
        if (const Result<void> committed = press.commit(); !committed.ok())
            return committed;
        // Only now: a save refused or rolled back above leaves no file, and no folder, behind.
        ops.writeOpsProjectMirror(*savedId);
    }
    if (savedId)
        m_controller.selectProject(*savedId);
    m_controller.setSheetPresented(DevWorkspaceSheet::ProjectEditor, false);
    m_controller.refresh(true);
    return {};
}
