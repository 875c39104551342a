#include "engines/EngineManager.h"

#include "AI/AIRequestWatcher.h"
#include "base/Scheduler.h"
#include "db/LocalDB.h"
#include "engines/AccountStore.h"
#include "engines/EngineProcess.h"
#include "engines/IngestWorker.h"
#include "engines/Keychain.h"
#include "engines/McpServerProcess.h"
#include "platform/ChildProcess.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>

namespace {
// A command written to an engine that has just ended must fail as a write, not end the application.
void ignoreBrokenPipes()
{
    struct sigaction current = {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGPIPE, SIG_IGN);
}

qint64 restartDelayMs(int attempt)
{
    return qint64(std::min(1 << std::min(attempt, 5), 30)) * 1000;
}
} // namespace

EngineManager::EngineManager(LocalDB& db, Keychain& keychain, Scheduler& scheduler, AccountStore* accounts,
                             Notifier* notifier, ContactsBridge* contacts, BadgeSink* badge,
                             const ProcessTable* processes, QObject* parent)
    : QObject(parent)
    , m_keychain(keychain)
    , m_scheduler(scheduler)
    , m_accounts(accounts)
    , m_db(&db)
    , m_notifier(notifier)
    , m_contacts(contacts)
    , m_badge(badge)
    , m_mcp(std::make_unique<McpServerProcess>(nodePath(), engineDir(), db.path(), processes, scheduler))
    , m_revisionTimer(new QTimer(this))
    , m_ingestThread(new QThread(this))
    , m_ingestWorker(std::make_unique<IngestWorker>(m_db->path(), thread()))
    , m_handOverTimer(new QTimer(this))
{
    ignoreBrokenPipes();
    if (m_accounts)
        connect(m_accounts, &AccountStore::accountsChanged, this, &EngineManager::forgetRemovedAccounts);
    connect(this, &EngineManager::eventsReceived, this, &EngineManager::ingest);

    m_revisionTimer->setSingleShot(true);
    m_revisionTimer->setInterval(0);
    connect(m_revisionTimer, &QTimer::timeout, this, &EngineManager::bumpInboxRevision);
    m_handOverTimer->setSingleShot(true);
    m_handOverTimer->setInterval(0);
    connect(m_handOverTimer, &QTimer::timeout, this, &EngineManager::handOverBursts);
    m_ingestWorker->moveToThread(m_ingestThread);
    connect(m_ingestWorker.get(), &IngestWorker::committed, this, &EngineManager::applyIngestOutcomes);
    m_ingestThread->setObjectName(QStringLiteral("ingest"));
    m_ingestThread->start();

    connect(m_mcp.get(), &McpServerProcess::mcpPortChanged, this, &EngineManager::mcpPortChanged);
    connect(m_mcp.get(), &McpServerProcess::mcpRunningChanged, this, &EngineManager::mcpRunningChanged);
    connect(m_mcp.get(), &McpServerProcess::mcpErrorChanged, this, &EngineManager::mcpErrorChanged);
}

EngineManager::~EngineManager()
{
    for (const quint64 id : std::as_const(m_pendingRestarts))
        m_scheduler.cancel(id);
    for (const quint64 id : std::as_const(m_keyringWaits))
        m_scheduler.cancel(id);
    // Bursts not handed over yet go too; the worker gives each waiting burst a last try before its thread ends.
    handOverBursts();
    QMetaObject::invokeMethod(
        m_ingestWorker.get(),
        [worker = m_ingestWorker.get()] {
            worker->finish();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_ingestThread->wait();
}

RuntimeState EngineManager::runtime(const QUuid& accountId) const
{
    return m_runtime.value(accountId);
}

std::optional<Account> EngineManager::startedAccount(const QUuid& accountId) const
{
    const auto found = m_accountsById.constFind(accountId);
    if (found == m_accountsById.cend())
        return std::nullopt;
    return *found;
}

void EngineManager::start(const Account& account)
{
    const QUuid id = account.id;
    if (EngineProcess* running = m_processes.value(id); running && running->isRunning())
        return;

    cancelRestart(id);
    m_accountsById.insert(id, account);
    m_intentionalStops.remove(id);
    setStatus(id, WAStatus::Starting);

    const quint64 attempt = ++m_startAttempts[id];
    if (!needsSecret(account)) {
        startProcess(account, std::nullopt);
        return;
    }
    // A keyring that never answers would leave the row on "Starting…" without a word of why. Set first: a keyring
    // with nothing slow behind it answers within get().
    m_scheduler.cancel(m_keyringWaits.take(id));
    m_keyringWaits.insert(id, m_scheduler.schedule(Keychain::answerWaitMs, this, [this, account, attempt] {
        m_keyringWaits.remove(account.id);
        if (m_startAttempts.value(account.id) != attempt || m_processes.contains(account.id)
            || runtime(account.id).status != WAStatus::Starting)
            return;
        qWarning("EngineManager.start: the keyring did not answer within %lld s for %s", Keychain::answerWaitMs / 1000,
                 qUtf8Printable(account.slug));
        updateRuntime(account.id, [&](RuntimeState& state) {
            state.status = WAStatus::Error;
            state.lastLog = keyringSilentText(account);
        });
    }));
    // The keyring may wait for the user to unlock it; the window does not.
    m_keychain.get(account.slug, this, [this, account, attempt](std::optional<QString> secret) {
        if (m_startAttempts.value(account.id) != attempt)
            return;
        m_scheduler.cancel(m_keyringWaits.take(account.id));
        // Said to have failed while the keyring kept silent; starting now after all.
        if (runtime(account.id).lastLog == keyringSilentText(account))
            updateRuntime(account.id, [](RuntimeState& state) {
                state.status = WAStatus::Starting;
                state.lastLog.clear();
            });
        startProcess(account, secret);
    });
}

QString EngineManager::keyringSilentText(const Account& account)
{
    return Keychain::silentText(QStringLiteral("Starting ") + account.name, QStringLiteral("connect again"));
}

void EngineManager::startProcess(const Account& account, const std::optional<QString>& secret)
{
    const QUuid id = account.id;
    // The database's clients were stopped because its file went away: an engine would open whatever is at the path
    // now. Also a restart or a start that waited for its secret while that happened ends here.
    if (!ChildProcess::mayStartDatabaseClient(m_db->path())) {
        qWarning("EngineManager.start: %s: the database file is gone", qUtf8Printable(account.slug));
        updateRuntime(id, [](RuntimeState& state) {
            state.status = WAStatus::Error;
            state.lastLog = databaseGoneText();
        });
        return;
    }
    const EngineLaunch launch = launchFor(account, secret);
    // Without the script the runtime would fail on the working folder or the module, in words that do not say
    // that the engines are missing.
    const QString folder = engineDir();
    if (!QFileInfo(launch.arguments.last()).isFile()) {
        const QString reason = missingEngineText(folder, QDir(folder).relativeFilePath(launch.arguments.last()));
        qWarning("EngineManager.start: %s: %s", qUtf8Printable(account.slug), qUtf8Printable(reason));
        updateRuntime(id, [&](RuntimeState& state) {
            state.status = WAStatus::Error;
            state.lastLog = reason;
        });
        return;
    }
    auto* process = new EngineProcess(launch, this);
    connect(process, &EngineProcess::outputRead, this,
            [this, id, slug = account.slug](const QList<QByteArray>& lines, int droppedLines) {
                if (droppedLines > 0)
                    qWarning("EngineManager.readOutput: dropped %d over-long output line(s) of %s", droppedLines,
                             qUtf8Printable(slug));
                handleOutput(id, lines);
            });
    connect(process, &EngineProcess::writeFailed, this, [slug = account.slug](const QString& reason) {
        qWarning("EngineManager.writeCommand: pipe write failed for %s: %s", qUtf8Printable(slug),
                 qUtf8Printable(reason));
    });
    connect(process, &EngineProcess::failedToStart, this, [this, process, id](const QString& reason) {
        if (m_processes.value(id) == process) {
            m_processes.remove(id);
            updateRuntime(id, [&](RuntimeState& state) {
                state.status = WAStatus::Error;
                state.lastLog = QStringLiteral("Failed to launch engine: ") + reason;
            });
        }
        process->deleteLater();
    });
    connect(process, &EngineProcess::ended, this,
            [this, process, account](int exitCode, QProcess::ExitStatus) { handleEnd(process, account, exitCode); });

    // Recorded before it starts: a launch failure may be reported while start() is still running.
    m_processes.insert(id, process);
    m_startOrder.removeAll(id);
    m_startOrder.append(id);
    qInfo("EngineManager.start: launching %s for %s", qUtf8Printable(QFileInfo(launch.arguments.last()).fileName()),
          qUtf8Printable(account.slug));
    process->start();
}

void EngineManager::stop(const Account& account)
{
    const QUuid id = account.id;
    m_intentionalStops.insert(id);
    ++m_startAttempts[id];
    cancelRestart(id);
    if (EngineProcess* process = m_processes.take(id)) {
        process->terminate();
        // An engine that ignores SIGTERM would keep its session and files busy under its successor.
        m_scheduler.schedule(stopGraceMs, process, [process] { process->kill(); });
    }
    setStatus(id, WAStatus::Stopped);
}

void EngineManager::stopAll()
{
    // Starts still waiting for their secret start nothing now.
    for (quint64& attempt : m_startAttempts)
        ++attempt;
    QList<QPointer<EngineProcess>> stopping;
    for (const QUuid& id : std::as_const(m_startOrder)) {
        if (EngineProcess* process = m_processes.value(id))
            stopping << process;
    }
    for (auto it = m_processes.cbegin(); it != m_processes.cend(); ++it)
        m_intentionalStops.insert(it.key());
    for (auto it = m_pendingRestarts.cbegin(); it != m_pendingRestarts.cend(); ++it) {
        m_intentionalStops.insert(it.key());
        m_scheduler.cancel(it.value());
    }
    m_pendingRestarts.clear();
    m_processes.clear();
    qInfo("EngineManager.stopAll: stopping %d engine process(es)", int(stopping.size()));

    for (const QPointer<EngineProcess>& process : std::as_const(stopping))
        process->terminate();
    QDeadlineTimer grace(stopGraceMs);
    int killed = 0;
    for (const QPointer<EngineProcess>& process : std::as_const(stopping)) {
        if (process && !process->waitForEnd(int(grace.remainingTime()))) {
            process->kill();
            process->waitForEnd(1000);
            ++killed;
        }
    }
    if (killed > 0)
        qWarning("EngineManager.stopAll: killed %d engine(s) that ignored SIGTERM", killed);
    m_mcp->stopUnifiedMCP();
}

bool EngineManager::isRunning(const Account& account) const
{
    const EngineProcess* process = m_processes.value(account.id);
    return process && process->isRunning();
}

bool EngineManager::hasGivenUp(const QUuid& accountId) const
{
    return m_restartAttempts.value(accountId) > maxRestartAttempts;
}

void EngineManager::resetAuth(const Account& account)
{
    stop(account);
    if (const std::optional<QString> folder = loginStateFolder(account)) {
        const QFileInfo info(*folder);
        // A link is removed as a link; following it would empty whatever it points to.
        if (info.isSymLink())
            QFile::remove(*folder);
        else if (info.exists())
            QDir(*folder).removeRecursively();
    } else {
        qWarning("EngineManager.resetAuth: refused to remove the login state of the invalid slug \"%s\"",
                 qUtf8Printable(account.slug));
    }
    updateRuntime(account.id, [](RuntimeState& state) {
        state.status = WAStatus::Stopped;
        state.qr.reset();
        state.userName.reset();
    });
}

QString EngineManager::startFailureText(const QString& runtimeMessage, int exitCode)
{
    const QString why
        = runtimeMessage.isEmpty() ? QStringLiteral("the runtime exited with %1").arg(exitCode) : runtimeMessage;
    return QStringLiteral("Engine could not start: ") + why
        + QStringLiteral(". Engines need Node.js 22.6 or newer: install it, or set PAVONET_NODE to one.");
}

QString EngineManager::databaseGoneText()
{
    return QStringLiteral("Engine could not start: the database file is gone.");
}

QString EngineManager::missingEngineText(const QString& engineFolder, const QString& script)
{
    return QStringLiteral("Engine could not start: the engine is missing (%1 not found in %2). Install the engines "
                          "there, or set PAVONET_ENGINE_DIR to the folder that holds them.")
        .arg(script, engineFolder);
}

void EngineManager::handleEnd(EngineProcess* process, const Account& account, int exitCode)
{
    process->deleteLater();
    const QUuid id = account.id;
    // The end of a stopped predecessor: its successor (if any) owns the account's records.
    if (m_processes.value(id) != process)
        return;
    m_processes.remove(id);

    if (runtime(id).status == WAStatus::LoggedOut)
        return;
    // Stopped because the database file went away, or stopped on purpose: a new engine would open whatever is at the
    // database's path now.
    if (m_intentionalStops.contains(id) || m_db->fileGone() || !ChildProcess::mayStartDatabaseClient(m_db->path())) {
        setStatus(id, WAStatus::Stopped);
        return;
    }
    if (!process->wroteOutput()) {
        // The runtime never ran the engine (too old for its options, no engine folder): a restart would end the same
        // way, so it counts as a failed launch.
        const QString reason = startFailureText(process->lastErrorLine(), exitCode);
        qWarning("EngineManager.start: %s: %s", qUtf8Printable(account.slug), qUtf8Printable(reason));
        updateRuntime(id, [&](RuntimeState& state) {
            state.status = WAStatus::Error;
            state.lastLog = reason;
        });
        return;
    }
    const int attempt = m_restartAttempts.value(id) + 1;
    m_restartAttempts.insert(id, attempt);
    if (attempt <= maxRestartAttempts) {
        setStatus(id, WAStatus::Connecting);
        scheduleRestart(account, attempt);
        return;
    }
    qWarning("EngineManager.restart: %s gave up after %d tries", qUtf8Printable(account.slug), maxRestartAttempts);
    updateRuntime(id, [](RuntimeState& state) {
        state.status = WAStatus::Error;
        state.lastLog
            = QStringLiteral("Engine kept crashing — auto-restart gave up after %1 tries.").arg(maxRestartAttempts);
    });
}

void EngineManager::scheduleRestart(const Account& account, int attempt)
{
    const QUuid id = account.id;
    const qint64 delay = restartDelayMs(attempt);
    qInfo("EngineManager.restart: %s in %lld s (attempt %d of %d)", qUtf8Printable(account.slug),
          static_cast<long long>(delay / 1000), attempt, maxRestartAttempts);
    cancelRestart(id);
    const quint64 task = m_scheduler.schedule(delay, this, [this, id, account] {
        m_pendingRestarts.remove(id);
        if (m_intentionalStops.contains(id) || isRunning(account))
            return;
        start(account);
    });
    m_pendingRestarts.insert(id, task);
}

void EngineManager::cancelRestart(const QUuid& accountId)
{
    const auto pending = m_pendingRestarts.constFind(accountId);
    if (pending == m_pendingRestarts.cend())
        return;
    m_scheduler.cancel(*pending);
    m_pendingRestarts.erase(pending);
}

void EngineManager::forgetRemovedAccounts()
{
    const QList<QUuid> waiting = m_pendingRestarts.keys();
    for (const QUuid& id : waiting) {
        const QList<Account>& accounts = m_accounts->accounts();
        const bool exists
            = std::any_of(accounts.cbegin(), accounts.cend(), [&](const Account& a) { return a.id == id; });
        if (!exists) {
            cancelRestart(id);
            m_intentionalStops.insert(id);
            setStatus(id, WAStatus::Stopped);
        }
    }
}

void EngineManager::updateRuntime(const QUuid& accountId, const std::function<void(RuntimeState&)>& change)
{
    RuntimeState state = runtime(accountId);
    const bool known = m_runtime.contains(accountId);
    change(state);
    if (known && state == m_runtime.value(accountId))
        return;
    m_runtime.insert(accountId, state);
    emit runtimeChanged(accountId);
}

void EngineManager::setStatus(const QUuid& accountId, WAStatus status)
{
    updateRuntime(accountId, [status](RuntimeState& state) { state.status = status; });
}

void EngineManager::startAIRequestWatch(const JexAI& ai)
{
    if (!m_aiRequestWatcher)
        m_aiRequestWatcher = std::make_unique<AIRequestWatcher>(*m_db, ai);
    m_aiRequestWatcher->start();
}

void EngineManager::startUnifiedMCP(int port)
{
    m_mcp->startUnifiedMCP(port);
}

void EngineManager::stopUnifiedMCP()
{
    m_mcp->stopUnifiedMCP();
}

int EngineManager::mcpPort() const
{
    return m_mcp->mcpPort();
}

bool EngineManager::mcpRunning() const
{
    return m_mcp->mcpRunning();
}

bool EngineManager::mcpStarting() const
{
    return m_mcp->mcpStarting();
}

QString EngineManager::mcpURL() const
{
    return m_mcp->mcpURL();
}

QString EngineManager::mcpError() const
{
    return m_mcp->mcpError();
}

void EngineManager::setUnreadTotal(int total)
{
    if (total == m_unreadTotal)
        return;
    m_unreadTotal = total;
    emit unreadTotalChanged(total);
}
