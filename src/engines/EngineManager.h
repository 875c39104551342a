#pragma once

#include "engines/Account.h"
#include "engines/EngineEvent.h"
#include "engines/RuntimeState.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

class AccountStore;
class EngineProcess;
class Keychain;
class Scheduler;
struct EngineLaunch;

// The engine processes of the accounts and their runtime state. One engine child per account, started with the
// command line and environment of its channel, restarted with growing delays after a crash, and spoken to through
// its standard streams: events come in as lines, commands go out as lines. The GUI thread only.
class EngineManager final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY unreadTotalChanged)

public:
    static constexpr int maxRestartAttempts = 5;
    // How long an engine gets to end after SIGTERM before it is killed.
    static constexpr int stopGraceMs = 2000;

    // `accounts`, when given, is watched so that an account removed during a restart delay is not started again.
    EngineManager(Keychain& keychain, Scheduler& scheduler, AccountStore* accounts = nullptr,
                  QObject* parent = nullptr);
    ~EngineManager() override;

    // Total number of unread messages in the local database.
    int unreadTotal() const { return m_unreadTotal; }

    // The live state of an account's engine; the default (stopped) for an account without one.
    RuntimeState runtime(const QUuid& accountId) const;
    const QHash<QUuid, RuntimeState>& runtimeStates() const { return m_runtime; }
    // The copy of an account taken at its last start in this run; the slug in it names the account's rows.
    std::optional<Account> startedAccount(const QUuid& accountId) const;
    QList<Account> startedAccounts() const { return m_accountsById.values(); }

    // Launches the account's engine unless it is already running.
    void start(const Account& account);
    // Stops it for good: no automatic restart, also not one that was waiting for its delay.
    void stop(const Account& account);
    // Stops every engine for good at quit: SIGTERM to each, then SIGKILL to those still alive after the grace. Blocks
    // for at most the grace period and more; statuses stay as they are.
    void stopAll();
    bool isRunning(const Account& account) const;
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
    // The login-state folder of an account's engine under the home folder; nothing for a slug that could leave it.
    static std::optional<QString> loginStateFolder(const Account& account);

signals:
    void unreadTotalChanged(int unreadTotal);
    void runtimeChanged(const QUuid& accountId);
    // The events of one read of an engine's output that write the database, in the order they came. Ingestion
    // applies them, one transaction per emission.
    void eventsReceived(const QUuid& accountId, const QList<EngineEvent>& events);

private:
    EngineLaunch launchFor(const Account& account) const;
    void handleOutput(const QUuid& accountId, const QList<QByteArray>& lines);
    void handleEnd(EngineProcess* process, const Account& account);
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
    QHash<QUuid, int> m_restartAttempts;
    // Scheduler ids of restarts waiting for their delay.
    QHash<QUuid, quint64> m_pendingRestarts;
    int m_unreadTotal = 0;
};
