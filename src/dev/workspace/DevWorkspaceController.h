#pragma once

#include "base/Result.h"
#include "base/WorkerRead.h"
#include "browserqa/ChromiumBrowserController.h"
#include "db/WorkspaceRow.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceReader.h"
#include "dev/workspace/DevWorkspaceState.h"
#include "dev/workspace/WorkConsoleContext.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class AccountStore;
class BrowserAddressMemory;
class BrowserOpener;
class Clipboard;
class EngineManager;
class JexAI;
class JexTerminalSession;
class LocalDB;
class ProcessTable;
class TerminalSessionStore;
class WebSync;

// What a developer workspace works over, handed in by the composition root: the database (its connection for writes,
// its path for reads on a worker), the stores its Health and Team tabs read, the desktop's opener for project
// folders, the assistant that answers asks, the clipboard that takes assistant packets, the process table the
// Server and Health tabs count in, and the application's shells, which outlive the workspace.
struct DevWorkspaceDependencies
{
    LocalDB* db = nullptr;
    QString dbPath;
    EngineManager* engine = nullptr;
    AccountStore* accounts = nullptr;
    WebSync* webSync = nullptr;
    BrowserOpener* opener = nullptr;
    const JexAI* assistant = nullptr;
    Clipboard* clipboard = nullptr;
    ProcessTable* processes = nullptr;
    // The browser's settings; the usual ones when none (the benchmark points it at a fake browser).
    std::optional<ChromiumBrowserController::Options> browserOptions = std::nullopt;
    // Where the workspace keeps its shells, under its context's key; none: in a store of its own, whose shells end
    // with the workspace.
    TerminalSessionStore* sessions = nullptr;
    // The addresses the Browser tab opened this run, shared by the workspaces; none: one of its own.
    BrowserAddressMemory* browserAddresses = nullptr;
};

// The developer workspace's state and actions: the ops projects and the selected project's dev rows, reloaded on a
// worker when the workspace comes on screen, every 5 s and after each of its writes (the newest read wins), with the
// project and shell selections repaired after each load; the local shells; the rail's, tab bar's and sheets'
// choices. Its views draw from state() and call these methods. GUI thread only.
//
// The shells live in the session store under the workspace's context: a workspace made again for the same context
// lists them again, with the shell each project had selected, and its own end ends none of them.
class DevWorkspaceController final : public QObject
{
    Q_OBJECT

public:
    static constexpr int refreshIntervalMs = 5000;

    DevWorkspaceController(WorkConsoleContext context, DevWorkspaceDependencies dependencies,
                           QObject* parent = nullptr);
    ~DevWorkspaceController() override;

    // The key of the workspace's shells in the session store.
    static QString sessionOwner(const WorkConsoleContext& context);

    const WorkConsoleContext& context() const { return m_context; }
    const DevWorkspaceDependencies& dependencies() const { return m_dependencies; }
    const DevWorkspaceState& state() const { return m_state; }
    // The browser the Browser tab drives; it starts nothing until a page is opened.
    ChromiumBrowserController* browser() const { return m_browser; }
    BrowserAddressMemory& browserAddresses() const { return *m_addresses; }

    // ---- Derived values (see DevSelections) -----------------------------------------------------------------------
    const OpsProjectRow* selectedProject() const { return DevSelections::selectedProject(m_state); }
    JexTerminalSession* selectedLocalSession() const { return DevSelections::selectedLocalSession(m_state); }
    QList<JexTerminalSession*> projectLocalSessions() const { return DevSelections::projectLocalSessions(m_state); }
    QList<JexTerminalSession*> listedLocalSessions() const { return DevSelections::listedLocalSessions(m_state); }
    JexTerminalSession* filingLocalSession() const { return DevSelections::filingLocalSession(m_state); }
    QList<OpsProjectRow> filteredProjects() const;
    // The web workspace row of the active workspace, for the member lists; none without one.
    std::optional<WorkspaceRow> selectedWorkspaceRow() const;

    // ---- Refresh --------------------------------------------------------------------------------------------------

    // The workspace came on screen: a fresh load, and the 5 s refresh runs from now on. The first time the selection
    // goes to the first project; coming back (the shell keeps an area while another shows) keeps the user's choice.
    void appeared();
    // The workspace went off screen: the 5 s refresh stops until it comes back.
    void disappeared();
    // Reloads the lists and the selected project's rows; without `keepSelection` the first project is selected.
    void refresh(bool keepSelection);
    // True while a refresh has not delivered yet, or one waits for the running one to deliver.
    bool refreshRunning() const { return m_read.running() || m_refreshAgain; }
    // Applies one read as a refresh does; `keepSelection` as passed to refresh. Tests and benchmarks call it with
    // their own reads.
    void applySnapshot(DevWorkspaceSnapshot snapshot, bool keepSelection);
    // Writers of the workspace's panels edit the state through this, then the views redraw.
    void updateState(const std::function<void(DevWorkspaceState&)>& edit);

    // The "dev" work context of the project shown now, written first when missing or out of date; none without a
    // selected project or a context for it. Every record the workspace files goes under it, so work filed right after
    // a project switch, before that project's rows have been read, lands in the project the user sees.
    std::optional<QString> workContextForFiling();
    // Writes the project's "dev" work context (WorkQueries::syncProjectContext) and gives its id; none when the
    // project has none. Fails when the write failed.
    static Result<std::optional<QString>> storeProjectContext(LocalDB& db, const OpsProjectRow& project);
    // The same, falling back on the context's expected id when the write fails.
    static std::optional<QString> writeProjectContext(LocalDB& db, const OpsProjectRow& project);

    // ---- Choices --------------------------------------------------------------------------------------------------
    void setScope(TerminalWorkspaceScope scope);
    void setSearch(const QString& search);
    void setWorkspaceTab(DevWorkspaceTab tab);
    void setInspectorTab(DevInspectorTab tab);
    void setInspectorCollapsed(bool collapsed);
    void setSheetPresented(DevWorkspaceSheet sheet, bool presented);
    // Counts the sheet's openings, so that the end of something a sheet started (an assistant's answer) touches that
    // sheet only while it is still the one on screen.
    quint64 sheetOpening(DevWorkspaceSheet sheet) const { return m_sheetOpenings[int(sheet)]; }
    // Puts the keyboard focus in the rail's search field.
    void requestSearchFocus();

    // ---- Project rail ---------------------------------------------------------------------------------------------

    // A project row was clicked: that project, and the shell last selected in it, else its newest (none when it has
    // none); its rows load at once.
    void selectProject(const QString& projectId);
    // Selects the project, then opens a plain shell for it.
    void newTerminalHere(const QString& projectId);
    // Fills the drafts for a new project named after the search text and opens the project sheet.
    void beginCreateProject();
    // Fills the drafts from the project and opens the project sheet.
    void beginEditProject(const QString& projectId);
    // Shows the project's folder (its repository, else its control folder, which is made when missing) with the
    // desktop's opener. Only an absolute path that is a folder is opened.
    void openProjectFolder(const QString& projectId);
    // The folder openProjectFolder would show, made if missing; none for a relative or empty path.
    static std::optional<QString> projectFolder(const OpsProjectRow& project);

    // ---- Local shells ---------------------------------------------------------------------------------------------

    // A new shell named after the selected project and `label`, in the project's folder, first in the list and
    // selected. Nothing starts until its terminal is shown or typed into.
    JexTerminalSession* createLocalSession(const QString& label, const std::optional<QString>& command);
    // Selects the project's newest shell, or opens one when it has none.
    void attachOrCreateLocalSession();
    void selectLocalSession(const QString& sessionId);
    // Ends the shell and removes it; the project's newest remaining shell is selected (or another shell it lists).
    void closeLocalSession(const QString& sessionId);

signals:
    // Projects, tabs, updates or asks differ from what was shown.
    void listsChanged();
    // The selected project or shell changed.
    void selectionChanged();
    void sessionsChanged();
    // The selected project's work context or rows changed.
    void devRowsChanged();
    // Scope, search, tabs, inspector, drafts or sheets changed.
    void viewChanged();
    void searchFocusRequested();
    // A refresh delivered, changed or not: what the panels read outside the database (shell output, processes) is
    // looked at again.
    void refreshed();

private:
    // The id work goes under when the project's context could not be written: the project's context, or the id its
    // first write will give; none when it cannot be read.
    static std::optional<QString> expectedProjectContextId(LocalDB& db, const OpsProjectRow& project);
    void startRefresh(bool keepSelection);
    void writeStaleContext(bool stale);
    void loadSelectedProjectRows();
    bool repairSelection(bool keepSelection);
    // The shells listed again from the store, after another workspace of the same context opened or closed one.
    void syncSessions();
    // Selects the shell and remembers it as the selected project's choice.
    void chooseSession(const std::optional<QString>& sessionId);
    // The shell last chosen in the selected project when it still lists it, else that project's newest shell.
    std::optional<QString> rememberedSession() const;
    void applyProjectRows(const std::optional<QString>& projectId, DevProjectRows rows);

    WorkConsoleContext m_context;
    DevWorkspaceDependencies m_dependencies;
    DevWorkspaceState m_state;
    ChromiumBrowserController* m_browser;
    std::unique_ptr<BrowserAddressMemory> m_ownAddresses;
    BrowserAddressMemory* m_addresses;
    TerminalSessionStore* m_sessions;
    QString m_sessionOwner;
    // The workspace changes the store's list itself and mirrors it then, not from the store's signal.
    bool m_changingSessions = false;
    // A child, so that what looks for the timers of a hidden screen finds it.
    QTimer m_timer { this };
    bool m_appearedBefore = false;
    WorkerRead m_read { this };
    // The refresh of an appearance resets the selection even when a newer keeping read overtook its read.
    bool m_resetPending = false;
    // A refresh asked for while one runs starts when that one has delivered: a slow read is never dropped for a newer
    // one that would be just as slow.
    bool m_refreshAgain = false;
    bool m_contextWriteRunning = false;
    std::array<quint64, 4> m_sheetOpenings {};
};
