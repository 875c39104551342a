#include "work/console/WorkConsoleController.h"

#include "db/LocalDB.h"
#include "db/WorkerDbRead.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/ShellQuote.h"
#include "terminal/TerminalSessionStore.h"
#include "work/console/WorkConsoleReader.h"
#include "work/console/WorkConsoleRules.h"
#include "work/console/WorkDisplayLists.h"
#include "work/create/WorkCreateController.h"
#include "work/sessions/WorkAgentLaunch.h"

#include <QDir>

namespace {
using namespace Qt::StringLiterals;
} // namespace

WorkConsoleController::WorkConsoleController(WorkConsoleConfig config, LocalDB& db, const QString& dbPath,
                                             Scheduler& scheduler, WorkConsoleKeep keep, QObject* parent)
    : WorkConsoleController(std::move(config), db, dbPath, scheduler, keep, {}, parent)
{
}

WorkConsoleController::WorkConsoleController(WorkConsoleConfig config, LocalDB& db, const QString& dbPath,
                                             Scheduler& scheduler, WorkTerminalChat::Assistant assistant,
                                             QObject* parent)
    : WorkConsoleController(std::move(config), db, dbPath, scheduler, {}, std::move(assistant), parent)
{
}

WorkConsoleController::WorkConsoleController(WorkConsoleConfig config, LocalDB& db, const QString& dbPath,
                                             Scheduler& scheduler, WorkConsoleKeep keep,
                                             WorkTerminalChat::Assistant assistant, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_db(db)
    , m_dbPath(dbPath)
    , m_selectedTab(m_config.defaultTab)
    , m_selectedContextId(m_config.contexts.isEmpty() ? QString() : m_config.contexts.first().id)
    , m_ticks(this, scheduler, refreshIntervalMs, [this] { tick(); })
    , m_read(this)
    , m_reader(&WorkConsoleReader::read)
    , m_create(new WorkCreateController(
          db, m_config.moduleKey(),
          [this] {
              return WorkCreateController::Selection { selectedPersistentContext(), selectedContext() };
          },
          this))
    , m_sessions(keep.sessions ? keep.sessions : new TerminalSessionStore(this))
    , m_sessionOwner(sessionOwner(m_config))
    , m_chat(keep.chat ? keep.chat : new WorkTerminalChat(db, dbPath, m_config.moduleKey(), std::move(assistant), this))
{
    Q_ASSERT(keep.chat || m_chat->parent() == this);
    m_home = QDir::homePath();
    connect(m_create, &WorkCreateController::contextSaved, this, [this](const QString& id) {
        setSelectedContextId(id);
        refresh();
    });
    connect(m_create, &WorkCreateController::workSaved, this, [this](WorkInspectorTab tab) {
        setInspectorTab(tab);
        refresh();
    });
    connect(m_create, &WorkCreateController::rowsWritten, this, &WorkConsoleController::refresh);
    connect(m_create, &WorkCreateController::answerRequested, this, &WorkConsoleController::answerAskWithJexAI);
    connect(m_create, &WorkCreateController::sideWriteFailed, this, &WorkConsoleController::setReviewNotice);
    connect(m_chat, &WorkTerminalChat::rowsWritten, this, &WorkConsoleController::refresh);
    // The chat outlives the console and may answer asks of a console made before this one: their sheets are gone.
    connect(m_chat, &WorkTerminalChat::askAnswered, this, [this](const QString& askId) {
        if (m_answeringAsks.remove(askId))
            m_create->finishAnswer(std::nullopt);
    });
    connect(m_chat, &WorkTerminalChat::askAnswerFailed, this, [this](const QString& askId, const QString& message) {
        if (m_answeringAsks.remove(askId))
            m_create->finishAnswer(u"Ask saved; JexAI could not answer: "_s + message);
    });
    connect(m_sessions, &TerminalSessionStore::sessionsChanged, this, [this](const QString& owner) {
        if (owner == m_sessionOwner)
            emit localSessionsChanged();
    });
    refresh();
    m_ticks.start();
}

QString WorkConsoleController::sessionOwner(const WorkConsoleConfig& config)
{
    return u"work-console/"_s + config.moduleKey() + u"/"_s + workConsoleTabRawValue(config.defaultTab);
}

void WorkConsoleController::setSelectedTab(WorkConsoleTab tab)
{
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    emit selectedTabChanged(tab);
}

void WorkConsoleController::setInspectorTab(WorkInspectorTab tab)
{
    if (tab == m_inspectorTab)
        return;
    m_inspectorTab = tab;
    emit inspectorTabChanged(tab);
}

std::optional<WorkContextRow> WorkConsoleController::selectedPersistentContext() const
{
    return WorkConsoleReader::selectedPersistentContext(m_snapshot.contexts, m_selectedContextId);
}

std::optional<QString> WorkConsoleController::selectedPersistentContextId() const
{
    const std::optional<WorkContextRow> context = selectedPersistentContext();
    return context ? std::optional<QString>(context->id) : std::nullopt;
}

WorkContextSeed WorkConsoleController::selectedContext() const
{
    return WorkDisplayLists::selectedContext(m_config, m_snapshot, m_selectedContextId);
}

QList<WorkConsoleTab> WorkConsoleController::visibleTabs() const
{
    return WorkConsoleRules::visibleTabs(m_config, selectedPersistentContext());
}

void WorkConsoleController::selectContext(const QString& contextId)
{
    setSelectedContextId(contextId);
    if (m_config.isOps()) {
        // The rows of the last read stand in for reading the contexts again: they are at most one tick old.
        WorkConsoleTab tab = WorkConsoleTab::Processes;
        for (const WorkContextRow& row : std::as_const(m_snapshot.contexts)) {
            if (row.id == contextId) {
                tab = WorkConsoleRules::defaultTabForOpsKind(row.kind);
                break;
            }
        }
        setSelectedTab(tab);
    }
    refresh();
}

void WorkConsoleController::refresh()
{
    ++m_refreshToken;
    startRead();
}

void WorkConsoleController::answerAskWithJexAI(const OpsAskRow& ask)
{
    const std::optional<WorkContextRow> context = selectedPersistentContext();
    if (!context) {
        m_create->finishAnswer(u"Ask saved. No work_context packet is available for JexAI to answer."_s);
        return;
    }
    m_answeringAsks.insert(ask.id);
    m_chat->answerAsk(ask, *context);
}

bool WorkConsoleController::askTerminalChat(const QString& question)
{
    return m_chat->ask(question, selectedPersistentContext());
}

void WorkConsoleController::setWorkDecisionStatus(const WorkDecisionSeed& decision, const QString& status)
{
    WorkReviewActions actions(m_db, m_config.moduleKey(), selectedPersistentContextId());
    const Result<WorkReviewOutcome> outcome = actions.setDecisionStatus(decision, status);
    finishReview(outcome, actions.messageError(), u"the decision \u201C"_s + decision.title + u"\u201D"_s);
}

void WorkConsoleController::markWorkItemDone(const WorkItemSeed& item)
{
    WorkReviewActions actions(m_db, m_config.moduleKey(), selectedPersistentContextId());
    const Result<WorkReviewOutcome> outcome = actions.markItemDone(item);
    finishReview(outcome, actions.messageError(), u"the work item \u201C"_s + item.title + u"\u201D"_s);
}

void WorkConsoleController::setWorkMemoryStatus(const WorkMemorySeed& memory, const QString& status)
{
    WorkReviewActions actions(m_db, m_config.moduleKey(), selectedPersistentContextId());
    const Result<WorkReviewOutcome> outcome = actions.setMemoryStatus(memory, status);
    finishReview(outcome, actions.messageError(), u"the memory proposal \u201C"_s + memory.body + u"\u201D"_s);
}

void WorkConsoleController::finishReview(const Result<WorkReviewOutcome>& outcome, const QString& messageError,
                                         const QString& what)
{
    if (!outcome.ok()) {
        setReviewNotice(u"Nothing was changed: "_s + outcome.error());
    } else if (*outcome == WorkReviewOutcome::AlreadyThere) {
        return;
    } else if (*outcome == WorkReviewOutcome::NotFound) {
        setReviewNotice(u"Nothing was changed: "_s + what + u" is no longer stored."_s);
    } else if (*outcome == WorkReviewOutcome::Moved) {
        setReviewNotice(u"Nothing was changed: "_s + what
                        + u" had already changed since it was shown; the list now shows it as stored."_s);
    } else {
        setReviewNotice(messageError.isEmpty()
                            ? QString()
                            : u"The change was made, but its status message was not posted: "_s + messageError);
    }
    // Also after nothing changed: the row on screen is stale.
    refresh();
}

void WorkConsoleController::setReviewNotice(const QString& notice)
{
    if (notice == m_reviewNotice)
        return;
    m_reviewNotice = notice;
    emit reviewNoticeChanged();
}

void WorkConsoleController::prepareWorkAgentLaunch(const std::optional<WorkAgentSeed>& agent)
{
    const std::optional<WorkContextRow> stored = selectedPersistentContext();
    const WorkContextSeed shown = selectedContext();
    const QString contextKey = stored ? stored->slug : shown.id;
    const QString module = m_config.moduleKey();
    const WorkAgentPlan plan = WorkAgentLaunch::plan(module, agent, contextKey, shown.title);
    const Result<std::optional<QString>> recorded
        = WorkAgentLaunch::record(m_db, module, selectedPersistentContextId(), shown.title, plan);
    setReviewNotice(recorded.error());
    const QString command = WorkAgentLaunch::command(module, contextKey, plan);
    openLocalSession(u"Launch "_s + plan.name, contextKey, WorkAgentLaunch::launchDirectory(m_home),
                     WorkAgentLaunch::banner(module, contextKey, plan.name, command));
    setSelectedTab(WorkConsoleTab::TerminalChat);
    refresh();
}

void WorkConsoleController::createLocalShell()
{
    const WorkContextSeed shown = selectedContext();
    openLocalSession(shown.title, shown.id, WorkAgentLaunch::shellDirectory(m_home),
                     WorkAgentLaunch::newShellBanner(m_config.module, shown.title));
}

void WorkConsoleController::openLocalSession(const QString& title, const QString& projectSlug, const QString& directory,
                                             const QString& banner)
{
    // The banner is printed with a fixed format, so nothing in a title is read as a printf directive or typed as a
    // key; the shell runs nothing else.
    auto session = std::make_unique<JexTerminalSession>(title, std::nullopt, projectSlug, directory,
                                                        ShellQuote::printCommand(banner));
    // Selected before it is listed, so the views draw the new list with it chosen.
    m_sessions->setSelectedSession(m_sessionOwner, std::nullopt, session->id());
    m_sessions->add(m_sessionOwner, std::move(session), TerminalSessionStore::Place::Last);
}

QList<JexTerminalSession*> WorkConsoleController::localSessions() const
{
    return m_sessions->sessions(m_sessionOwner);
}

JexTerminalSession* WorkConsoleController::selectedLocalSession() const
{
    const QList<JexTerminalSession*> sessions = localSessions();
    const std::optional<QString> selected = m_sessions->selectedSession(m_sessionOwner);
    for (JexTerminalSession* session : sessions) {
        if (session->id() == selected)
            return session;
    }
    return sessions.isEmpty() ? nullptr : sessions.first();
}

void WorkConsoleController::selectLocalSession(const QString& id)
{
    if (id == m_sessions->selectedSession(m_sessionOwner))
        return;
    m_sessions->setSelectedSession(m_sessionOwner, std::nullopt, id);
    emit localSessionsChanged();
}

void WorkConsoleController::tick()
{
    ++m_refreshToken;
    // A read that takes longer than a tick is not overtaken by the next one (or none would ever arrive); it is
    // followed by one more read instead, which sees what changed meanwhile.
    if (m_read.running())
        m_readAgain = true;
    else
        startRead();
}

void WorkConsoleController::startRead()
{
    m_readAgain = false;
    readOnWorker(
        m_read, m_dbPath,
        [reader = m_reader, config = m_config, selected = m_selectedContextId](LocalDB& db) {
            return reader(db, config, selected);
        },
        [this](WorkConsoleSnapshot snapshot) { showSnapshot(std::move(snapshot)); });
}

void WorkConsoleController::showSnapshot(WorkConsoleSnapshot snapshot)
{
    const bool changed = !m_loaded || snapshot != m_snapshot;
    if (changed)
        m_snapshot = std::move(snapshot);
    syncSelectedTabWithContext();
    if (!m_loaded) {
        m_loaded = true;
        emit loadedChanged();
    }
    if (changed)
        emit snapshotChanged();
    if (m_readAgain)
        startRead();
}

void WorkConsoleController::setSelectedContextId(const QString& id)
{
    if (id == m_selectedContextId)
        return;
    m_selectedContextId = id;
    emit selectedContextChanged();
}

void WorkConsoleController::syncSelectedTabWithContext()
{
    setSelectedTab(WorkConsoleRules::syncedTab(m_config, selectedPersistentContext(), m_selectedTab));
}
