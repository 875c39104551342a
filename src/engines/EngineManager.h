#pragma once

#include "base/WorkerRead.h"
#include "engines/Account.h"
#include "engines/EngineEvent.h"
#include "engines/IngestJob.h"
#include "engines/MediaDownloadStatus.h"
#include "engines/RuntimeState.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class AIRequestWatcher;
class AccountStore;
class BadgeSink;
class ContactsBridge;
class EngineProcess;
class IngestWorker;
class JexAI;
class Keychain;
class LocalDB;
class McpServerProcess;
class Notifier;
class ProcessTable;
class QThread;
class QTimer;
class Scheduler;
struct EngineLaunch;
struct UnifiedMsgRow;

// The engine processes of the accounts and their runtime state. One engine child per account, started with the
// command line and environment of its channel, restarted with growing delays after a crash, and spoken to through
// its standard streams: events come in as lines, commands go out as lines. It owns the ingestion worker, which stores
// the engines' events over a connection of its own, and the MCP server process. The GUI thread only.
class EngineManager final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY unreadTotalChanged)
    Q_PROPERTY(qint64 inboxRevision READ inboxRevision NOTIFY inboxRevisionChanged)
    Q_PROPERTY(int mcpPort READ mcpPort NOTIFY mcpPortChanged)
    Q_PROPERTY(bool mcpRunning READ mcpRunning NOTIFY mcpRunningChanged)

public:
    static constexpr int maxRestartAttempts = 5;
    // How long an engine gets to end after SIGTERM before it is killed.
    static constexpr int stopGraceMs = 2000;

    // `db` is the application's one connection; it must outlive the manager. `accounts`, when given, is watched so that
    // an account removed during a restart delay is not started again. `notifier`, `contacts`, `badge` and `processes`
    // may be absent (tests): no notifications, no address-book matches, no launcher badge, and no look for a stale
    // MCP server on its port.
    EngineManager(LocalDB& db, Keychain& keychain, Scheduler& scheduler, AccountStore* accounts = nullptr,
                  Notifier* notifier = nullptr, ContactsBridge* contacts = nullptr, BadgeSink* badge = nullptr,
                  const ProcessTable* processes = nullptr, QObject* parent = nullptr);
    ~EngineManager() override;

    // The clock the manager's delays run on; the screens that start engines time their own waits on it.
    Scheduler& scheduler() const { return m_scheduler; }

    // Unread messages of the active workspace, as of the last refreshUnreadBadge().
    int unreadTotal() const { return m_unreadTotal; }

    // The live state of an account's engine; the default (stopped) for an account without one.
    RuntimeState runtime(const QUuid& accountId) const;
    const QHash<QUuid, RuntimeState>& runtimeStates() const { return m_runtime; }
    // The copy of an account taken at its last start in this run; the slug in it names the account's rows.
    std::optional<Account> startedAccount(const QUuid& accountId) const;
    QList<Account> startedAccounts() const { return m_accountsById.values(); }

    // Launches the account's engine unless it is already running. One whose secret the keyring has not given after
    // Keychain::answerWaitMs is in error with keyringSilentText() until the keyring answers.
    void start(const Account& account);
    static QString keyringSilentText(const Account& account);
    // Stops it for good: no automatic restart, also not one that was waiting for its delay.
    void stop(const Account& account);
    // Stops every engine for good at quit: SIGTERM to each, then SIGKILL to those still alive after the grace. Blocks
    // for at most the grace period and more; statuses stay as they are.
    void stopAll();
    bool isRunning(const Account& account) const;
    // The engine crashed more often than the restart policy allows; only the user starts it again.
    bool hasGivenUp(const QUuid& accountId) const;
    // The account started in this run under that slug, whether or not its engine runs now.
    std::optional<Account> runningAccount(const QString& slug) const;
    // Stopped by stop() (the user, a removal, the quit) and not started since.
    bool stoppedOnRequest(const QUuid& accountId) const { return m_intentionalStops.contains(accountId); }
    // Stops the engine and removes the login state it keeps under the home folder.
    void resetAuth(const Account& account);

    // Writes one command line to the account's engine; true when the whole line was queued.
    bool writeCommand(const Account& account, const QJsonObject& command);
    bool sendText(const Account& account, const QString& chatId, const QString& text,
                  const std::optional<QString>& draftId = std::nullopt);
    bool sendAudio(const Account& account, const QString& chatId, const QString& path);
    void markRead(const Account& account, const QString& chatId);
    bool loadMoreHistory(const Account& account, const QString& chatId, int count);

    // The runtime executable: $PAVONET_NODE, else the first node of the fixed places, else /usr/bin/env.
    static QString nodePath();
    // The engine folder: $PAVONET_ENGINE_DIR, else the installed one when it holds src/main.ts, else the folder
    // "engine" in the application's data folder.
    static QString engineDir();
    // What the account row and the pairing sheet say of an engine whose runtime ended before it wrote anything: the
    // runtime's own last line of errors (or its exit code) and what engines need.
    static QString startFailureText(const QString& runtimeMessage, int exitCode);
    // What they say when the engine's script is not in the engine folder (a new computer without engines): where
    // it was looked for and how to point at the engines.
    static QString missingEngineText(const QString& engineFolder, const QString& script);
    // What they say of a start after the database file went away (its clients stopped).
    static QString databaseGoneText();
    // The login-state folder of an account's engine under the home folder; nothing for a slug that could leave it.
    static std::optional<QString> loginStateFolder(const Account& account);

    // ---- Ingestion ----

    // The change counter of the ingested data: the inbox reloads on every change.
    qint64 inboxRevision() const { return m_inboxRevision; }
    // Raises the counter at once (an inbox action that wrote), then refreshes the unread total and the badge.
    void bumpInboxRevision();
    // Recomputes the unread total and the launcher badge, read on a worker: they follow a moment later.
    void refreshUnreadBadge();

    // The contact whose thread the inbox shows; its messages raise no notification.
    const std::optional<QString>& openContactId() const { return m_openContactId; }
    void setOpenContactId(const std::optional<QString>& contactId);

    // Media download states by message id ("wa:msg:" + provider id); no entry when nothing is pending.
    const QHash<QString, MediaDownloadStatus>& mediaDownloadStatus() const { return m_mediaDownloadStatus; }
    std::optional<MediaDownloadStatus> mediaDownloadStatus(const QString& messageId) const;
    // Asks the account's WhatsApp engine for a message's missing media file again.
    void retryMediaDownload(const UnifiedMsgRow& row);

    // Bursts handed to the ingestion worker whose outcome has not come back yet.
    int pendingIngestBursts() const { return m_pendingIngestBursts; }

    // ---- Assistant requests ----

    // Starts the watch over the assistant requests that engine-side tools post, answered by `ai` (which outlives the
    // manager); safe to call again, the first assistant stays.
    void startAIRequestWatch(const JexAI& ai);

    // ---- MCP server ----

    void startUnifiedMCP(int port);
    void stopUnifiedMCP();
    int mcpPort() const;
    bool mcpRunning() const;
    bool mcpStarting() const;
    QString mcpURL() const;
    // Why the MCP server last failed to launch or ended on its own; empty while none did since the last start.
    QString mcpError() const;

signals:
    void unreadTotalChanged(int unreadTotal);
    void runtimeChanged(const QUuid& accountId);
    // The events of one read of an engine's output that write the database, in the order they came. Ingestion
    // applies them, one transaction per emission.
    void eventsReceived(const QUuid& accountId, const QList<EngineEvent>& events);
    void inboxRevisionChanged(qint64 inboxRevision);
    void openContactIdChanged();
    void mediaDownloadStatusChanged(const QString& messageId);
    // Ingestion committed a change of an outbound draft: an engine acknowledged, placed or failed one.
    void draftsIngested();
    void mcpPortChanged(int port);
    void mcpRunningChanged(bool running);
    void mcpErrorChanged(const QString& error);

private:
    // The command line and environment of an account's engine; `secret` is its keyring item, for the channels
    // that sign in with one.
    EngineLaunch launchFor(const Account& account, const std::optional<QString>& secret) const;
    static bool needsSecret(const Account& account);
    // The rest of start() once the account's secret, if it needs one, is known.
    void startProcess(const Account& account, const std::optional<QString>& secret);
    void handleOutput(const QUuid& accountId, const QList<QByteArray>& lines);
    // Queues a burst for the ingestion worker, with what it needs to know from this thread; the bursts of one
    // event-loop turn go over together.
    void ingest(const QUuid& accountId, const QList<EngineEvent>& events);
    void handOverBursts();
    // The GUI side of committed bursts: media states, notifications, then one revision and one drafts notice.
    void applyIngestOutcomes(const QList<IngestOutcome>& outcomes);
    // Raises the revision once at the end of this event-loop turn, however many bursts ask for it.
    void scheduleInboxRevision();
    void setMediaDownloadStatus(const QString& messageId, const std::optional<MediaDownloadStatus>& status);
    QString slugOf(const QUuid& accountId) const;
    QString channelCodeOf(const QUuid& accountId) const;
    void handleEnd(EngineProcess* process, const Account& account, int exitCode);
    void scheduleRestart(const Account& account, int attempt);
    void cancelRestart(const QUuid& accountId);
    void forgetRemovedAccounts();
    void updateRuntime(const QUuid& accountId, const std::function<void(RuntimeState&)>& change);
    void setStatus(const QUuid& accountId, WAStatus status);
    void setUnreadTotal(int total);

    Keychain& m_keychain;
    Scheduler& m_scheduler;
    AccountStore* m_accounts;

    QHash<QUuid, RuntimeState> m_runtime;
    // Engines launched and not yet ended; a stopped engine leaves here at once, before it has ended.
    QHash<QUuid, EngineProcess*> m_processes;
    // Account ids in the order their engines were last started, so the shutdown goes in that order.
    QList<QUuid> m_startOrder;
    QHash<QUuid, Account> m_accountsById;
    QSet<QUuid> m_intentionalStops;
    // Per account, the start waiting for its secret; a stop or a newer start makes its answer go nowhere.
    QHash<QUuid, quint64> m_startAttempts;
    QHash<QUuid, int> m_restartAttempts;
    // Scheduler ids of restarts waiting for their delay.
    QHash<QUuid, quint64> m_pendingRestarts;
    // The scheduled notice of a start whose secret the keyring has not given yet, by account.
    QHash<QUuid, quint64> m_keyringWaits;
    int m_unreadTotal = 0;
    WorkerRead m_unreadRead { this };

    LocalDB* m_db;
    Notifier* m_notifier;
    ContactsBridge* m_contacts;
    BadgeSink* m_badge;
    std::unique_ptr<McpServerProcess> m_mcp;
    std::unique_ptr<AIRequestWatcher> m_aiRequestWatcher;
    QTimer* m_revisionTimer;
    // Ingestion runs on its own thread and connection, so the GUI thread never waits for the file's write lock.
    QThread* m_ingestThread;
    std::unique_ptr<IngestWorker> m_ingestWorker;
    QList<IngestJob> m_handOver;
    QTimer* m_handOverTimer;
    int m_pendingIngestBursts = 0;
    qint64 m_inboxRevision = 0;
    // The count the badge shows; none before the first refresh.
    std::optional<int> m_badgeCount;
    std::optional<QString> m_openContactId;
    QHash<QString, MediaDownloadStatus> m_mediaDownloadStatus;
};
