#pragma once

#include "db/SyncRows.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class LocalDB;
class SessionStore;
class WebApi;

// Uploads the local WhatsApp conversations that changed since their last upload, and their new messages, to the web
// workspace's ingest API: per conversation the account (until its web id is known), the chat, then the messages,
// and only then the conversation's cursor moves. Reports through its status and the "pavonet_ingest" health row.
class SyncClient final : public QObject
{
    Q_OBJECT

public:
    enum class State { Idle, Syncing, Done, WaitingForWeb, Error };

    static inline const QString pavonetBaseKey = QStringLiteral("qorv.pavonetBase");
    static inline const QString defaultPavonetBase = QStringLiteral("/pavonet/api/v1");
    static inline const QString batchIngestKey = QStringLiteral("qorv.batchIngest");
    static inline const QString accountIdKeyPrefix = QStringLiteral("qorv.cloudAccountId.");
    static inline const QString healthSource = QStringLiteral("pavonet_ingest");
    static constexpr int threadLimit = 200;
    static constexpr int messageLimit = 500;

    explicit SyncClient(QObject* parent = nullptr);
    ~SyncClient() override;

    // Done once by the start-up sequence; from then on runs may start and the health row is written.
    void attach(SessionStore* session, LocalDB* db);
    bool attached() const { return m_attached; }

    State state() const { return m_state; }
    QString statusLine() const;
    int lastSyncedThreads() const { return m_lastSyncedThreads; }
    int lastSyncedMessages() const { return m_lastSyncedMessages; }
    bool running() const { return m_run.has_value(); }

    // Starts a run; ignored while one is running, which would upload the same messages twice.
    void syncNow();

    // The preference key that caches the web id of a local account, for the web workspace the session addresses.
    QString accountIdKey(const QString& localSlug) const;

    static QString isoTimestamp(qint64 ms);
    static QJsonObject mapThread(const CloudThread& thread, const QString& accountId);
    static QJsonObject mapMessage(const CloudMessage& message, const QString& chatId, const QString& accountId);
    // The web id in an answer: "id", else "data.id", else "chat.id", each only as text.
    static std::optional<QString> decodeId(const QByteArray& body);

    WebApi& api() { return *m_api; }

signals:
    // The status or the counters changed.
    void changed();

private:
    struct Run
    {
        QString token;
        QList<CloudThread> threads;
        int index = 0;
        QString accountId;
        QString chatId;
        QList<CloudMessage> messages;
        qint64 newCursor = 0;
        int nextMessage = 0;
    };
    using Answer = std::function<void(int status, const QByteArray& body)>;

    void startRun();
    void nextThread();
    void upsertThread();
    void pushMessages();
    void pushNextMessage();
    void finishThread();
    void post(const QString& path, const QJsonObject& body, Answer answer);
    // Ends the run with a refusal of the web side: 404 and 501 mean its ingest is not live yet.
    void refuse(int status, const QString& path, const QString& waitingText, const QString& errorText);
    void end(State state, const QString& text, const QString& health, const QJsonObject& extra);
    void setState(State state, const QString& text = {});
    void recordHealth(const QString& status, const QString& error, const QJsonObject& extra);
    QString pavonetBase() const;

    QPointer<SessionStore> m_session;
    LocalDB* m_db = nullptr;
    bool m_attached = false;
    WebApi* m_api;
    State m_state = State::Idle;
    QString m_stateText;
    int m_lastSyncedThreads = 0;
    int m_lastSyncedMessages = 0;
    std::optional<Run> m_run;
};
