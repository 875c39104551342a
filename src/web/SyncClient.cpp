#include "web/SyncClient.h"

#include "db/LocalDB.h"
#include "db/SyncQueries.h"
#include "db/WorkerDbRead.h"
#include "web/SessionStore.h"
#include "web/WebApi.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QUrl>

#include <algorithm>

namespace {
QString text(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

// A chat id as one path segment: "/", "?" or "#" cannot reach another endpoint, nor can an id of dots only.
// One request for all of a chat's messages unless the preference reads as a clear false; anything unreadable keeps
// the default.
bool batchIngest()
{
    const QVariant stored = QSettings().value(SyncClient::batchIngestKey);
    const QString value = stored.toString().trimmed().toLower();
    return !(value == QLatin1String("false") || value == QLatin1String("0"));
}

QString pathSegment(const QString& id)
{
    const bool dotsOnly = !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) { return c == '.'; });
    return QString::fromLatin1(QUrl::toPercentEncoding(id, {}, dotsOnly ? QByteArrayLiteral(".") : QByteArray()));
}
} // namespace

SyncClient::SyncClient(QObject* parent)
    : QObject(parent)
    , m_api(new WebApi(this))
{
}

SyncClient::~SyncClient() = default;

void SyncClient::attach(SessionStore* session, LocalDB* db)
{
    m_session = session;
    m_db = db;
    m_attached = true;
}

QString SyncClient::statusLine() const
{
    switch (m_state) {
    case State::Idle:
        return QStringLiteral("Not synced yet");
    case State::Syncing:
        return QStringLiteral("Syncing\u2026");
    case State::Done:
        return QStringLiteral("Synced %1 chat%2 to the web")
            .arg(m_lastSyncedThreads)
            .arg(m_lastSyncedThreads == 1 ? "" : "s");
    case State::WaitingForWeb:
        return m_stateText;
    case State::Error:
        return QStringLiteral("Sync error: ") + m_stateText;
    }
    return {};
}

QString SyncClient::pavonetBase() const
{
    const QVariant stored = QSettings().value(pavonetBaseKey);
    return stored.isValid() ? stored.toString() : defaultPavonetBase;
}

QString SyncClient::accountIdKey(const QString& localSlug) const
{
    // The same local account has a different web id in each web workspace; an id cached under another session or
    // another active workspace would file the upload under a foreign account.
    QString scope;
    if (m_session)
        scope = m_session->workspaceId().value_or(m_session->organizationId().value_or(QString()));
    const QString active = m_db ? m_db->activeWorkspaceId(false) : QString();
    return accountIdKeyPrefix + localSlug + QStringLiteral("@") + scope + QStringLiteral(":") + active;
}

QString SyncClient::isoTimestamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

QJsonObject SyncClient::mapThread(const CloudThread& thread, const QString& accountId)
{
    return { { "object", "Chat" },
             { "account_id", accountId },
             { "account_type", "WHATSAPP" },
             { "provider_id", thread.externalId },
             { "name", thread.title },
             { "type", thread.isGroup ? 1 : 0 },
             { "timestamp", isoTimestamp(thread.lastTs) },
             { "unread_count", thread.unread },
             { "archived", thread.archived ? 1 : 0 },
             { "muted_until", thread.muted ? QJsonValue(QStringLiteral("-1")) : QJsonValue(QJsonValue::Null) },
             { "read_only", 0 },
             { "pinned", 0 } };
}

QJsonObject SyncClient::mapMessage(const CloudMessage& message, const QString& chatId, const QString& accountId)
{
    QJsonObject body { { "object", "Message" },
                       { "id", message.providerMsgId.isEmpty() ? message.id : message.providerMsgId },
                       { "chat_id", chatId },
                       { "account_id", accountId },
                       { "sender_id", text(message.sender) },
                       { "timestamp", isoTimestamp(message.ts) },
                       { "is_outgoing", message.direction.toUpper().startsWith(QLatin1String("OUT")) },
                       { "text", message.body } };
    if (!message.reaction.isEmpty())
        body.insert("reactions",
                    QJsonArray { QJsonObject { { "type", message.reaction }, { "actor_id", text(message.sender) } } });
    return body;
}

std::optional<QString> SyncClient::decodeId(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();
    for (const QJsonValue& value :
         { top.value("id"), top.value("data").toObject().value("id"), top.value("chat").toObject().value("id") }) {
        if (value.isString())
            return value.toString();
    }
    return std::nullopt;
}

void SyncClient::syncNow()
{
    if (m_run) {
        qInfo("SyncClient.syncNow: a run is already in progress");
        return;
    }
    if (!m_attached || !m_session || !m_session->token()) {
        setState(State::WaitingForWeb, QStringLiteral("Sign in first"));
        recordHealth(QStringLiteral("skipped"), QStringLiteral("sign in first"), {});
        return;
    }
    m_lastSyncedThreads = 0;
    m_lastSyncedMessages = 0;
    setState(State::Syncing);
    // The run keeps the token it started with, even if the user signs out meanwhile.
    Run run;
    run.token = *m_session->token();
    m_run = std::move(run);
    if (!m_db) {
        startRun();
        return;
    }
    // Finding what changed scans the conversations: a worker does it over a connection of its own.
    readOnWorker(
        this, m_db->path(), [](LocalDB& db) { return SyncQueries(db).cloudThreadsToSync(threadLimit); },
        [this](QList<CloudThread> threads) {
            m_run->threads = std::move(threads);
            startRun();
        });
}

void SyncClient::startRun()
{
    recordHealth(QStringLiteral("running"), {}, { { "localThreadsQueued", m_run->threads.size() } });
    qInfo("SyncClient.syncNow: %lld conversations to upload", static_cast<long long>(m_run->threads.size()));
    nextThread();
}

void SyncClient::nextThread()
{
    if (m_run->index >= m_run->threads.size()) {
        end(State::Done, {}, QStringLiteral("ok"),
            { { "localThreads", m_lastSyncedThreads }, { "localMessages", m_lastSyncedMessages } });
        return;
    }
    const CloudThread& thread = m_run->threads.at(m_run->index);
    const QString key = accountIdKey(thread.accountId);
    const QVariant cached = QSettings().value(key);
    if (cached.isValid() && !cached.toString().isEmpty()) {
        m_run->accountId = cached.toString();
        upsertThread();
        return;
    }
    const QString path = pavonetBase() + QStringLiteral("/accounts");
    post(path, { { "account_type", "WHATSAPP" }, { "provider_id", thread.accountId } },
         [this, path, key](int status, const QByteArray& body) {
             const std::optional<QString> id = decodeId(body);
             if (status >= 200 && status <= 299 && id) {
                 QSettings().setValue(key, *id);
                 m_run->accountId = *id;
                 upsertThread();
                 return;
             }
             refuse(status, path, QStringLiteral("Web Pavonet ingest not live yet (accounts %1)").arg(status),
                    QStringLiteral("accounts -> HTTP %1").arg(status));
         });
}

void SyncClient::upsertThread()
{
    const CloudThread& thread = m_run->threads.at(m_run->index);
    const QString path = pavonetBase() + QStringLiteral("/chats");
    post(path, mapThread(thread, m_run->accountId), [this, path](int status, const QByteArray& body) {
        // Read through the run again: the reference taken before the request does not outlive it.
        const CloudThread& current = m_run->threads.at(m_run->index);
        if (status >= 200 && status <= 299) {
            const std::optional<QString> id = decodeId(body);
            if (id || current.cloudChatId) {
                m_run->chatId = id ? *id : *current.cloudChatId;
                pushMessages();
                return;
            }
        }
        refuse(status, path, QStringLiteral("Web Pavonet ingest not live yet (chats %1)").arg(status),
               QStringLiteral("chats -> HTTP %1").arg(status));
    });
}

void SyncClient::pushMessages()
{
    const CloudThread& thread = m_run->threads.at(m_run->index);
    qint64 since = 0;
    QList<CloudMessage> messages;
    if (m_db) {
        since = SyncQueries(*m_db).cloudCursor(thread.conversationId).lastSyncedMs;
        messages = SyncQueries(*m_db).cloudMessagesToSync(thread.conversationId, since, messageLimit);
    }
    if (messages.size() < messageLimit) {
        m_run->newCursor = std::max(thread.lastTs, since);
    } else {
        // More wait beyond this batch: the cursor stops at the last message sent. Messages sharing the boundary's
        // millisecond wait for the next run with it, as the next read starts after the cursor.
        const qint64 boundary = messages.last().ts;
        QList<CloudMessage> before = messages;
        while (!before.isEmpty() && before.last().ts == boundary)
            before.removeLast();
        if (!before.isEmpty())
            messages = before;
        m_run->newCursor = messages.last().ts;
    }
    m_run->messages = messages;
    m_run->nextMessage = 0;
    if (messages.isEmpty()) {
        finishThread();
        return;
    }
    if (!batchIngest()) {
        pushNextMessage();
        return;
    }
    QJsonArray bodies;
    for (const CloudMessage& message : messages)
        bodies.append(mapMessage(message, m_run->chatId, m_run->accountId));
    const QString path
        = pavonetBase() + QStringLiteral("/chats/") + pathSegment(m_run->chatId) + QStringLiteral("/messages");
    post(path, { { "messages", bodies } }, [this, path](int status, const QByteArray&) {
        if (status >= 200 && status <= 299) {
            finishThread();
            return;
        }
        refuse(status, path, QStringLiteral("Web message ingest not live yet (%1)").arg(status),
               QStringLiteral("messages -> HTTP %1").arg(status));
    });
}

void SyncClient::pushNextMessage()
{
    if (m_run->nextMessage >= m_run->messages.size()) {
        finishThread();
        return;
    }
    const CloudMessage& message = m_run->messages.at(m_run->nextMessage);
    const QString path
        = pavonetBase() + QStringLiteral("/chats/") + pathSegment(m_run->chatId) + QStringLiteral("/messages");
    post(path, mapMessage(message, m_run->chatId, m_run->accountId), [this, path](int status, const QByteArray&) {
        if (status >= 200 && status <= 299) {
            ++m_run->nextMessage;
            pushNextMessage();
            return;
        }
        refuse(status, path, QStringLiteral("Web message ingest not live yet (%1)").arg(status),
               QStringLiteral("messages -> HTTP %1").arg(status));
    });
}

void SyncClient::finishThread()
{
    const CloudThread& thread = m_run->threads.at(m_run->index);
    m_lastSyncedMessages += m_run->messages.size();
    const std::optional<QString> lastMessageId
        = m_run->messages.isEmpty() ? std::nullopt : std::optional(m_run->messages.last().id);
    if (m_db) {
        // A cursor that did not move would upload the same messages again: the run stops as failed.
        const Result<void> moved = SyncQueries(*m_db).upsertCloudCursor(thread.conversationId, m_run->chatId,
                                                                        m_run->newCursor, lastMessageId, m_db->nowMs());
        if (!moved.ok()) {
            end(State::Error, moved.error(), QStringLiteral("error"), { { "localThreads", m_lastSyncedThreads } });
            return;
        }
    }
    ++m_lastSyncedThreads;
    emit changed();
    ++m_run->index;
    nextThread();
}

void SyncClient::post(const QString& path, const QJsonObject& body, Answer answer)
{
    const std::optional<QUrl> url = WebApi::urlFor(path);
    if (!m_session || !url) {
        end(State::Error, QStringLiteral("Bad URL ") + path, QStringLiteral("error"), { { "lastEndpoint", path } });
        return;
    }
    const WebHeaders headers { { QByteArrayLiteral("Authorization"), "Bearer " + m_run->token.toUtf8() } };
    m_api->postJson(*url, body, headers, this, [this, path, answer](const WebReply& reply) {
        if (!reply.answered()) {
            end(State::Error, reply.transportError, QStringLiteral("error"), { { "lastEndpoint", path } });
            return;
        }
        answer(reply.status, reply.body);
    });
}

void SyncClient::refuse(int status, const QString& path, const QString& waitingText, const QString& errorText)
{
    const QJsonObject extra { { "lastEndpoint", path }, { "httpStatus", status } };
    if (status == 404 || status == 501)
        end(State::WaitingForWeb, waitingText, QStringLiteral("waiting_for_web"), extra);
    else
        end(State::Error, errorText, QStringLiteral("error"), extra);
}

void SyncClient::end(State state, const QString& text, const QString& health, const QJsonObject& extra)
{
    m_run.reset();
    setState(state, text);
    recordHealth(health, state == State::Done ? QString() : text, extra);
    if (state == State::Done)
        qInfo("SyncClient.syncNow: %d chats and %d messages uploaded", m_lastSyncedThreads, m_lastSyncedMessages);
    else
        qWarning().noquote() << "SyncClient.syncNow: stopped after" << m_lastSyncedThreads << "chats -" << text;
}

void SyncClient::setState(State state, const QString& text)
{
    m_state = state;
    m_stateText = text;
    emit changed();
}

void SyncClient::recordHealth(const QString& status, const QString& error, const QJsonObject& extra)
{
    if (!m_attached || !m_db)
        return;
    const QString base = pavonetBase();
    QJsonObject payload {
        { "direction", "local_to_web" },
        { "capability", "Local WhatsApp/Baileys account, chat, and message ingest" },
        { "target", "web-pavonet-ingest" },
        { "paths",
          QJsonArray { base + QStringLiteral("/accounts"), base + QStringLiteral("/chats"),
                       base + QStringLiteral("/chats/{chatId}/messages") } },
        { "executionTarget", "local-mac" },
        { "requiresOnlineDevice", true },
    };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        payload.insert(it.key(), it.value());
    SyncQueries(*m_db)
        .recordSyncHealth(healthSource, status,
                          QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)), error)
        .logIfFailed("SyncClient.recordHealth");
}
