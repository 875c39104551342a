#include "dev/workspace/DevWorkspaceController.h"
#include "base/AppPaths.h"

#include "browserqa/BrowserAddressMemory.h"
#include "browserqa/ChromiumBrowserController.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"
#include "dev/kit/DevText.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/TerminalSessionStore.h"
#include "web/BrowserOpener.h"
#include "web/SessionStore.h"
#include "web/WebSync.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <utility>

DevWorkspaceController::DevWorkspaceController(WorkConsoleContext context, DevWorkspaceDependencies dependencies,
                                               QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_dependencies(std::move(dependencies))
    , m_browser(m_dependencies.browserOptions ? new ChromiumBrowserController(*m_dependencies.browserOptions, this)
                                              : new ChromiumBrowserController(this))
    , m_ownAddresses(m_dependencies.browserAddresses ? nullptr : std::make_unique<BrowserAddressMemory>())
    , m_addresses(m_dependencies.browserAddresses ? m_dependencies.browserAddresses : m_ownAddresses.get())
    , m_sessions(m_dependencies.sessions ? m_dependencies.sessions : new TerminalSessionStore(this))
    , m_sessionOwner(sessionOwner(m_context))
{
    m_timer.setInterval(refreshIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { refresh(true); });
    // A workspace made again for this context takes back the shells its predecessor left running.
    m_state.localSessions = m_sessions->sessions(m_sessionOwner);
    m_state.selectedLocalSessionId = rememberedSession();
    connect(m_sessions, &TerminalSessionStore::sessionsChanged, this, [this](const QString& owner) {
        if (owner == m_sessionOwner && !m_changingSessions)
            syncSessions();
    });
}

// The shells stay in the store: a workspace built again for the same context shows them again.
DevWorkspaceController::~DevWorkspaceController() = default;

QString DevWorkspaceController::sessionOwner(const WorkConsoleContext& context)
{
    return QStringLiteral("dev-workspace/") + workConsoleAreaLabel(context.area);
}

QList<OpsProjectRow> DevWorkspaceController::filteredProjects() const
{
    return DevSelections::filteredProjects(m_state, m_context.projectTokens);
}

std::optional<WorkspaceRow> DevWorkspaceController::selectedWorkspaceRow() const
{
    if (!m_dependencies.webSync)
        return std::nullopt;
    const QString selected = m_dependencies.webSync->selectedWorkspaceId();
    for (const WorkspaceRow& row : m_dependencies.webSync->workspaces()) {
        if (row.workspaceId == selected)
            return row;
    }
    return std::nullopt;
}

// ---- Refresh ----------------------------------------------------------------------------------------------------

void DevWorkspaceController::appeared()
{
    refresh(std::exchange(m_appearedBefore, true));
    m_timer.start();
}

void DevWorkspaceController::disappeared()
{
    m_timer.stop();
}

void DevWorkspaceController::refresh(bool keepSelection)
{
    if (!keepSelection)
        m_resetPending = true;
    startRefresh(keepSelection && !m_resetPending);
}

void DevWorkspaceController::startRefresh(bool keepSelection)
{
    if (m_dependencies.dbPath.isEmpty())
        return;
    if (m_read.running()) {
        m_refreshAgain = true;
        return;
    }
    m_refreshAgain = false;
    const std::optional<QString> selected = m_state.selectedProjectId;
    readOnWorker(
        m_read, m_dependencies.dbPath,
        [keepSelection, selected](LocalDB& db) { return DevWorkspaceReader::read(db, keepSelection, selected); },
        [this](DevWorkspaceSnapshot snapshot) {
            const bool keep = !m_resetPending;
            m_resetPending = false;
            const bool stale = snapshot.devRows.workContextStale;
            applySnapshot(std::move(snapshot), keep);
            writeStaleContext(stale);
            if (m_refreshAgain)
                startRefresh(!m_resetPending);
        });
}

void DevWorkspaceController::writeStaleContext(bool stale)
{
    const OpsProjectRow* project = selectedProject();
    if (!stale || !project || m_contextWriteRunning || m_dependencies.dbPath.isEmpty())
        return;
    // On a worker of its own: a busy writer of the file holds up this write, never the reads or the window.
    m_contextWriteRunning = true;
    runOnWorker(
        this,
        [path = m_dependencies.dbPath, project = *project] {
            // Never makes an empty database where the file was moved or deleted.
            LocalDB db(path, LocalDB::Schema::Skip, LocalDB::Threads::One, LocalDB::Missing::Fail);
            writeProjectContext(db, project);
        },
        [this] { m_contextWriteRunning = false; });
}

Result<std::optional<QString>> DevWorkspaceController::storeProjectContext(LocalDB& db, const OpsProjectRow& project)
{
    const WorkContextDraft context = DevWorkspaceReader::projectContext(project);
    if (context.slug.isEmpty() || context.title.isEmpty() || !db.tableExists(QStringLiteral("work_context")))
        return std::optional<QString>();
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const Result<QString> written
        = WorkQueries(db).syncProjectContext(context, DevWorkspaceReader::projectContextStatus(project), now);
    if (!written.ok())
        return Failure { written.error() };
    return std::optional<QString>(*written);
}

std::optional<QString> DevWorkspaceController::writeProjectContext(LocalDB& db, const OpsProjectRow& project)
{
    const Result<std::optional<QString>> stored = storeProjectContext(db, project);
    return stored.ok() ? *stored : expectedProjectContextId(db, project);
}

std::optional<QString> DevWorkspaceController::expectedProjectContextId(LocalDB& db, const OpsProjectRow& project)
{
    // The database logged the failure. The work still goes under the project's context, or the id its first write
    // will give; never under a guess that another project's context may hold.
    const WorkContextDraft context = DevWorkspaceReader::projectContext(project);
    const LocalDB::ReadCheck check(db);
    const QString id = WorkQueries(db).projectContextId(context.module, project.id, context.slug);
    if (check.failed())
        return std::nullopt;
    return id;
}

std::optional<QString> DevWorkspaceController::workContextForFiling()
{
    const OpsProjectRow* project = selectedProject();
    if (!project || !m_dependencies.db)
        return std::nullopt;
    LocalDB& db = *m_dependencies.db;
    // A press of its own: asked for outside the press of what it files, it waits for another program's write no
    // longer than a press does.
    const Result<std::optional<QString>> stored
        = db.press(QStringLiteral("Saving the work context"), [&] { return storeProjectContext(db, *project); });
    return stored.ok() ? *stored : expectedProjectContextId(db, *project);
}

void DevWorkspaceController::applySnapshot(DevWorkspaceSnapshot snapshot, bool keepSelection)
{
    const bool listsDiffer = snapshot.projects != m_state.projects || snapshot.tabs != m_state.tabs
        || snapshot.updates != m_state.updates || snapshot.asks != m_state.asks
        || snapshot.openAskTotal != m_state.openAskTotal;
    if (listsDiffer) {
        m_state.openAskTotal = snapshot.openAskTotal;
        m_state.projects = std::move(snapshot.projects);
        m_state.tabs = std::move(snapshot.tabs);
        m_state.updates = std::move(snapshot.updates);
        m_state.asks = std::move(snapshot.asks);
    }
    const bool selectionMoved = repairSelection(keepSelection);
    if (listsDiffer)
        emit listsChanged();
    if (selectionMoved)
        emit selectionChanged();

    if (!m_state.selectedProjectId) {
        applyProjectRows(std::nullopt, {});
    } else if (m_state.selectedProjectId == snapshot.devProjectId) {
        applyProjectRows(snapshot.devProjectId, std::move(snapshot.devRows));
    } else {
        // The read loaded another project's rows than the one now selected: read the selected one's.
        startRefresh(true);
    }
    emit refreshed();
}

bool DevWorkspaceController::repairSelection(bool keepSelection)
{
    const std::optional<QString> project = m_state.selectedProjectId;
    const std::optional<QString> session = m_state.selectedLocalSessionId;
    const bool projectExists = project
        && std::any_of(m_state.projects.cbegin(), m_state.projects.cend(),
                       [&](const OpsProjectRow& row) { return row.id == *project; });
    if (!keepSelection || !projectExists) {
        m_state.selectedProjectId
            = m_state.projects.isEmpty() ? std::nullopt : std::optional<QString>(m_state.projects.first().id);
        // With no project to choose (the table has none), every read would otherwise hand the keyboard back to the
        // newest shell, away from the one the user chose among the same shells.
        if (!keepSelection || m_state.selectedProjectId != project)
            m_state.selectedLocalSessionId = rememberedSession();
    } else if (m_state.selectedLocalSessionId) {
        const auto chosen = std::find_if(m_state.localSessions.cbegin(), m_state.localSessions.cend(),
                                         [&](JexTerminalSession* s) { return s->id() == *session; });
        // A chosen shell that is gone, or no project, leaves the choice alone.
        if (chosen != m_state.localSessions.cend() && !listedLocalSessions().contains(*chosen))
            m_state.selectedLocalSessionId = rememberedSession();
    }
    return m_state.selectedProjectId != project || m_state.selectedLocalSessionId != session;
}

void DevWorkspaceController::applyProjectRows(const std::optional<QString>& projectId, DevProjectRows rows)
{
    const bool changed = m_state.selectedWorkContextId != rows.workContextId || m_state.devSRS != rows.srs
        || m_state.devWorkItems != rows.workItems || m_state.devMemory != rows.memory
        || m_state.devAgents != rows.agents || m_state.devDecisions != rows.decisions
        || m_state.devBrowserSessions != rows.browserSessions || m_state.devBugs != rows.bugs
        || m_state.devLaneItems != rows.laneItems || m_state.devApprovedMemory != rows.approvedMemory
        || m_state.devOtherMemory != rows.otherMemory || m_state.devCounts != rows.counts;
    Q_UNUSED(projectId);
    if (changed) {
        m_state.selectedWorkContextId = std::move(rows.workContextId);
        m_state.devSRS = std::move(rows.srs);
        m_state.devWorkItems = std::move(rows.workItems);
        m_state.devMemory = std::move(rows.memory);
        m_state.devAgents = std::move(rows.agents);
        m_state.devDecisions = std::move(rows.decisions);
        m_state.devBrowserSessions = std::move(rows.browserSessions);
        m_state.devBugs = std::move(rows.bugs);
        m_state.devLaneItems = std::move(rows.laneItems);
        m_state.devApprovedMemory = std::move(rows.approvedMemory);
        m_state.devOtherMemory = std::move(rows.otherMemory);
        m_state.devCounts = std::move(rows.counts);
    }
    // A typed address survives every refresh; only the untouched default takes the newest session's address. The row
    // holds it masked: what this run typed, else the address without the masked parts, never a placeholder.
    bool urlChanged = false;
    if (m_state.browserURL == QStringLiteral("https://") && !m_state.devBrowserSessions.isEmpty()) {
        const QString stored = m_addresses->recall(m_state.devBrowserSessions.first().url);
        if (!stored.isEmpty() && stored != m_state.browserURL) {
            m_state.browserURL = stored;
            urlChanged = true;
        }
    }
    if (changed)
        emit devRowsChanged();
    if (urlChanged)
        emit viewChanged();
}

void DevWorkspaceController::updateState(const std::function<void(DevWorkspaceState&)>& edit)
{
    edit(m_state);
    emit viewChanged();
}

// ---- Choices ----------------------------------------------------------------------------------------------------

void DevWorkspaceController::setScope(TerminalWorkspaceScope scope)
{
    if (scope == m_state.scope)
        return;
    m_state.scope = scope;
    emit viewChanged();
}

void DevWorkspaceController::setSearch(const QString& search)
{
    if (search == m_state.search)
        return;
    m_state.search = search;
    emit viewChanged();
}

void DevWorkspaceController::setWorkspaceTab(DevWorkspaceTab tab)
{
    if (tab == m_state.workspaceTab)
        return;
    m_state.workspaceTab = tab;
    emit viewChanged();
}

void DevWorkspaceController::setInspectorTab(DevInspectorTab tab)
{
    if (tab == m_state.inspectorTab)
        return;
    m_state.inspectorTab = tab;
    emit viewChanged();
}

void DevWorkspaceController::setInspectorCollapsed(bool collapsed)
{
    if (collapsed == m_state.inspectorCollapsed)
        return;
    m_state.inspectorCollapsed = collapsed;
    emit viewChanged();
}

void DevWorkspaceController::setSheetPresented(DevWorkspaceSheet sheet, bool presented)
{
    bool& flag = m_state.*sheetFlag(sheet);
    if (flag == presented)
        return;
    flag = presented;
    if (presented) {
        ++m_sheetOpenings[int(sheet)];
        // A new ask sheet waits for no answer: one still coming belongs to the sheet it was asked from.
        if (sheet == DevWorkspaceSheet::OpsAsk) {
            m_state.askDraftBusy = false;
            m_state.askDraftError.reset();
        }
    }
    emit viewChanged();
}

void DevWorkspaceController::requestSearchFocus()
{
    emit searchFocusRequested();
}

// ---- Project rail -----------------------------------------------------------------------------------------------

void DevWorkspaceController::selectProject(const QString& projectId)
{
    m_state.selectedProjectId = projectId;
    m_state.selectedLocalSessionId = rememberedSession();
    emit selectionChanged();
    loadSelectedProjectRows();
}

void DevWorkspaceController::newTerminalHere(const QString& projectId)
{
    m_state.selectedProjectId = projectId;
    emit selectionChanged();
    loadSelectedProjectRows();
    createLocalSession(QStringLiteral("Shell"), std::nullopt);
}

void DevWorkspaceController::loadSelectedProjectRows()
{
    // Now rather than at the next tick: until its rows arrive the tabs show the project chosen before, and work filed
    // meanwhile would go under that project's work context.
    refresh(true);
}

void DevWorkspaceController::beginCreateProject()
{
    const QString trimmed = m_state.search.trimmed();
    const QString name = trimmed.isEmpty() ? QStringLiteral("New Project") : trimmed;
    const QString slug = DevText::normalizedProjectSlug(name);
    OpsProjectRow provisional;
    provisional.slug = slug;
    provisional.name = name;
    provisional.status = QStringLiteral("active");
    provisional.execHost = QStringLiteral("mac");
    m_state.projectEditingId = std::nullopt;
    m_state.projectDraftName = name;
    m_state.projectDraftSlug = slug;
    m_state.projectDraftGoal.clear();
    m_state.projectDraftRepoPath.clear();
    m_state.projectDraftControlDir = QStringLiteral("~/qorv/state/projects/") + slug;
    m_state.projectDraftCategory = DevSelections::clientName(provisional);
    m_state.projectDraftHost = QStringLiteral("mac");
    m_state.projectDraftStatus = QStringLiteral("active");
    m_state.projectDraftPriority = 3;
    m_state.projectSheetPresented = true;
    emit viewChanged();
}

void DevWorkspaceController::beginEditProject(const QString& projectId)
{
    const auto found = std::find_if(m_state.projects.cbegin(), m_state.projects.cend(),
                                    [&](const OpsProjectRow& row) { return row.id == projectId; });
    if (found == m_state.projects.cend())
        return;
    const OpsProjectRow& project = *found;
    m_state.projectEditingId = project.id;
    m_state.projectDraftName = project.name;
    m_state.projectDraftSlug = project.slug;
    m_state.projectDraftGoal = project.goal;
    m_state.projectDraftRepoPath = project.repoPath;
    m_state.projectDraftControlDir
        = project.controlDir.isEmpty() ? QStringLiteral("~/qorv/state/projects/") + project.slug : project.controlDir;
    m_state.projectDraftCategory
        = project.category.trimmed().isEmpty() ? DevSelections::clientName(project) : project.category;
    m_state.projectDraftHost = project.execHost.isEmpty() ? QStringLiteral("mac") : project.execHost;
    m_state.projectDraftStatus = project.status.isEmpty() ? QStringLiteral("active") : project.status;
    m_state.projectDraftPriority = std::clamp(project.priority, 1, 9);
    m_state.projectSheetPresented = true;
    emit viewChanged();
}

std::optional<QString> DevWorkspaceController::projectFolder(const OpsProjectRow& project)
{
    QString folder = DevSelections::existingDirectory(project.repoPath)
                         .value_or(DevSelections::existingDirectory(project.controlDir)
                                       .value_or(AppPaths::expandHome(project.controlDir)));
    // The control folder comes from a shared table: only an absolute path is made and opened, never one relative
    // to wherever the application runs.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return std::nullopt;
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        qWarning("DevWorkspaceController.openProjectFolder: could not create %s", qPrintable(folder));
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}

void DevWorkspaceController::openProjectFolder(const QString& projectId)
{
    const auto found = std::find_if(m_state.projects.cbegin(), m_state.projects.cend(),
                                    [&](const OpsProjectRow& row) { return row.id == projectId; });
    if (found == m_state.projects.cend())
        return;
    const std::optional<QString> folder = projectFolder(*found);
    // A file is never handed to the opener: it would start whatever program the file's type names.
    if (folder && m_dependencies.opener)
        m_dependencies.opener->open(QUrl::fromLocalFile(*folder));
}

// ---- Local shells -----------------------------------------------------------------------------------------------

JexTerminalSession* DevWorkspaceController::createLocalSession(const QString& label,
                                                               const std::optional<QString>& command)
{
    const OpsProjectRow* project = selectedProject();
    const std::optional<QString> projectId = project ? std::optional<QString>(project->id) : std::nullopt;
    const QString prefix = project ? project->slug : QStringLiteral("local");
    const auto sameProject = std::count_if(m_state.localSessions.cbegin(), m_state.localSessions.cend(),
                                           [&](JexTerminalSession* s) { return s->projectId() == projectId; });
    m_changingSessions = true;
    JexTerminalSession* session = m_sessions->add(
        m_sessionOwner,
        std::make_unique<JexTerminalSession>(DevText::sessionTitle(prefix, label, int(sameProject) + 1), projectId,
                                             prefix, DevSelections::shellDirectory(project), command),
        TerminalSessionStore::Place::First);
    m_changingSessions = false;
    m_state.localSessions = m_sessions->sessions(m_sessionOwner);
    chooseSession(session->id());
    emit sessionsChanged();
    emit selectionChanged();
    return session;
}

void DevWorkspaceController::attachOrCreateLocalSession()
{
    const QList<JexTerminalSession*> sessions = projectLocalSessions();
    if (sessions.isEmpty()) {
        createLocalSession(QStringLiteral("Shell"), std::nullopt);
        return;
    }
    selectLocalSession(sessions.first()->id());
}

void DevWorkspaceController::selectLocalSession(const QString& sessionId)
{
    if (m_state.selectedLocalSessionId == sessionId)
        return;
    chooseSession(sessionId);
    emit selectionChanged();
}

void DevWorkspaceController::closeLocalSession(const QString& sessionId)
{
    m_changingSessions = true;
    m_sessions->close(m_sessionOwner, sessionId);
    m_changingSessions = false;
    m_state.localSessions = m_sessions->sessions(m_sessionOwner);
    const QList<JexTerminalSession*> own = projectLocalSessions();
    chooseSession(own.isEmpty() ? std::nullopt : std::optional<QString>(own.first()->id()));
    emit sessionsChanged();
    emit selectionChanged();
}

void DevWorkspaceController::syncSessions()
{
    const std::optional<QString> session = m_state.selectedLocalSessionId;
    m_state.localSessions = m_sessions->sessions(m_sessionOwner);
    const bool gone = session
        && std::none_of(m_state.localSessions.cbegin(), m_state.localSessions.cend(),
                        [&](JexTerminalSession* s) { return s->id() == *session; });
    if (gone)
        m_state.selectedLocalSessionId = rememberedSession();
    emit sessionsChanged();
    if (m_state.selectedLocalSessionId != session)
        emit selectionChanged();
}

void DevWorkspaceController::chooseSession(const std::optional<QString>& sessionId)
{
    m_state.selectedLocalSessionId = sessionId;
    const OpsProjectRow* project = selectedProject();
    m_sessions->setSelectedSession(m_sessionOwner, project ? std::optional<QString>(project->id) : std::nullopt,
                                   sessionId);
}

std::optional<QString> DevWorkspaceController::rememberedSession() const
{
    const OpsProjectRow* project = selectedProject();
    const QList<JexTerminalSession*> listed = listedLocalSessions();
    const std::optional<QString> remembered
        = m_sessions->selectedSession(m_sessionOwner, project ? std::optional<QString>(project->id) : std::nullopt);
    if (remembered
        && std::any_of(listed.cbegin(), listed.cend(), [&](JexTerminalSession* s) { return s->id() == *remembered; }))
        return remembered;
    if (!project)
        return std::nullopt;
    const auto newest = std::find_if(listed.cbegin(), listed.cend(),
                                     [&](JexTerminalSession* s) { return s->projectId() == project->id; });
    return newest == listed.cend() ? std::nullopt : std::optional<QString>((*newest)->id());
}
