#pragma once

#include "base/ScreenTicks.h"
#include "base/WorkerRead.h"
#include "work/console/WorkConsoleConfig.h"
#include "work/console/WorkConsoleSnapshot.h"
#include "work/console/WorkConsoleTab.h"
#include "work/console/WorkInspectorTab.h"
#include "work/rows/WorkReviewActions.h"
#include "work/sessions/WorkTerminalChat.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class JexTerminalSession;
class LocalDB;
class Scheduler;
class TerminalSessionStore;
class WorkCreateController;

// What a console keeps beyond its screen, handed in by the composition root: the application's session store, which
// keeps the console's shells under the console's key, and the console's terminal chat, which answers its questions
// whatever the user looks at meanwhile. Both outlive the console: a console made again with them shows the same
// shells, the same selected shell and the same pending answer.
struct WorkConsoleKeep
{
    TerminalSessionStore* sessions = nullptr;
    WorkTerminalChat* chat = nullptr;
};

// The work console's state: the selected context and tab, the inspector tab, and the newest snapshot of the work
// tables, read on a worker every 3 s while the console is on screen, each time it comes back and after every write,
// the newest read winning. The selection follows the database: the selected context falls back to the most recently
// updated one, and a tab that the selected context does not offer is replaced on every read. Owns the create flow.
// GUI thread only.
class WorkConsoleController final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 refreshIntervalMs = 3000;
    // What a refresh runs on its worker: WorkConsoleReader::read unless a test wraps it to watch it.
    using Reader
        = std::function<WorkConsoleSnapshot(LocalDB& db, const WorkConsoleConfig& config, const QString& contextId)>;

    // `dbPath` is the file of `db`, which the worker reads open connections of their own to. The console keeps its
    // shells and its chat in `keep`.
    WorkConsoleController(WorkConsoleConfig config, LocalDB& db, const QString& dbPath, Scheduler& scheduler,
                          WorkConsoleKeep keep, QObject* parent = nullptr);
    // A console that keeps its shells and its chat itself, asking `assistant`: they end with it.
    WorkConsoleController(WorkConsoleConfig config, LocalDB& db, const QString& dbPath, Scheduler& scheduler,
                          WorkTerminalChat::Assistant assistant, QObject* parent = nullptr);

    // The key of the console's shells and chat: its module and the tab it opens on, which tells the Ops modules'
    // consoles apart.
    static QString sessionOwner(const WorkConsoleConfig& config);

    const WorkConsoleConfig& config() const { return m_config; }
    WorkCreateController* create() const { return m_create; }
    WorkTerminalChat* chat() const { return m_chat; }

    // False until the first snapshot has arrived; the tab rule first runs then.
    bool loaded() const { return m_loaded; }
    const WorkConsoleSnapshot& snapshot() const { return m_snapshot; }
    // How many refreshes were asked for, by the timer, a return to the screen or after a write.
    int workRefreshToken() const { return m_refreshToken; }
    // The console came on screen or went off it (see ScreenTicks).
    void appeared() { m_ticks.appeared(); }
    void disappeared() { m_ticks.disappeared(); }

    WorkConsoleTab selectedTab() const { return m_selectedTab; }
    // A tab button: that tab, nothing else.
    void setSelectedTab(WorkConsoleTab tab);
    QString selectedContextId() const { return m_selectedContextId; }
    WorkInspectorTab inspectorTab() const { return m_inspectorTab; }
    void setInspectorTab(WorkInspectorTab tab);

    // The stored context the console works on, none when the module has none; its id filters every list.
    std::optional<WorkContextRow> selectedPersistentContext() const;
    std::optional<QString> selectedPersistentContextId() const;
    // The context shown in the header and selected in the rail (the placeholder when there is none).
    WorkContextSeed selectedContext() const;
    QList<WorkConsoleTab> visibleTabs() const;

    // A context of the rail was pressed: it is selected and, in the Ops console, the tab that suits its kind too.
    void selectContext(const QString& contextId);
    // Reads every list again now.
    void refresh();
    void setReader(Reader reader) { m_reader = std::move(reader); }
    // Answers a saved ask with the assistant from the selected context's packet; ends the create flow's wait.
    void answerAskWithJexAI(const OpsAskRow& ask);
    // A question of the terminal chat about the selected context; whether it was stored.
    bool askTerminalChat(const QString& question);
    // The review actions of the approvals and evidence tabs. A change posts its status message and reads the lists
    // again; a record that already has the status is left alone; a row whose status changed since it was read (a
    // second click on a stale row, another writer's verdict), a row that is gone, or a write the database refused,
    // leaves everything as it was, says so in reviewNotice and reads the lists again.
    void setWorkDecisionStatus(const WorkDecisionSeed& decision, const QString& status);
    void markWorkItemDone(const WorkItemSeed& item);
    void setWorkMemoryStatus(const WorkMemorySeed& memory, const QString& status);
    // Why the last review action changed nothing, or a write that goes with a change (its status message, the agent
    // launch's rows, the create flow's message or decision) was refused; empty when all was written, or once
    // dismissed.
    const QString& reviewNotice() const { return m_reviewNotice; }
    void dismissReviewNotice() { setReviewNotice(QString()); }
    // Records a ready session and agent for the selected context, posts the message, and opens a local shell that
    // prints the agent's launch command (without running it); the Terminal Chat tab then shows that shell.
    void prepareWorkAgentLaunch(const std::optional<WorkAgentSeed>& agent);
    // Opens a local shell that prints the selected context and the approval reminder, and selects it.
    void createLocalShell();
    // The console's local shells, oldest first; they run until the application quits.
    QList<JexTerminalSession*> localSessions() const;
    // The one whose id was selected last, else the first; none without shells.
    JexTerminalSession* selectedLocalSession() const;
    void selectLocalSession(const QString& id);
    // Where new shells start; the home folder unless a test says otherwise.
    void setHomeDirectory(const QString& home) { m_home = home; }
    // Takes a snapshot read for the current selection: the worker's, or a benchmark's. Runs the tab rule and tells
    // the views only when something changed.
    void showSnapshot(WorkConsoleSnapshot snapshot);

signals:
    // A new snapshot differs from the one before.
    void snapshotChanged();
    void selectedTabChanged(WorkConsoleTab tab);
    void selectedContextChanged();
    void inspectorTabChanged(WorkInspectorTab tab);
    void loadedChanged();
    void reviewNoticeChanged();
    // A shell was opened or another one selected.
    void localSessionsChanged();

private:
    WorkConsoleController(WorkConsoleConfig config, LocalDB& db, const QString& dbPath, Scheduler& scheduler,
                          WorkConsoleKeep keep, WorkTerminalChat::Assistant assistant, QObject* parent);
    void tick();
    void startRead();
    void setSelectedContextId(const QString& id);
    void setReviewNotice(const QString& notice);
    void openLocalSession(const QString& title, const QString& projectSlug, const QString& directory,
                          const QString& banner);
    // Reads the lists again after a change; explains a review action that changed nothing.
    void finishReview(const Result<WorkReviewOutcome>& outcome, const QString& messageError, const QString& what);
    // The tab rule: a tab the selected context does not offer becomes the context's default tab.
    void syncSelectedTabWithContext();

    WorkConsoleConfig m_config;
    LocalDB& m_db;
    QString m_dbPath;
    WorkConsoleTab m_selectedTab;
    QString m_selectedContextId;
    WorkInspectorTab m_inspectorTab = WorkInspectorTab::Team;
    WorkConsoleSnapshot m_snapshot;
    QString m_reviewNotice;
    QString m_home;
    bool m_loaded = false;
    int m_refreshToken = 0;
    ScreenTicks m_ticks;
    // A tick came while a read was running: one more read follows it.
    bool m_readAgain = false;
    WorkerRead m_read;
    Reader m_reader;
    WorkCreateController* m_create;
    TerminalSessionStore* m_sessions = nullptr;
    QString m_sessionOwner;
    WorkTerminalChat* m_chat = nullptr;
    // The asks this console's create flow handed to the chat: only their answers end its wait.
    QSet<QString> m_answeringAsks;
};
