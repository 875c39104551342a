#include "web/WebSync.h"

#include "base/WorkerRead.h"
#include "db/LocalDB.h"
#include "web/SessionStore.h"
#include "web/WebApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <algorithm>
#include <map>
#include <type_traits>
#include <utility>

namespace {
// Reads members of one JSON object the way a strict decoder does; the first mismatch makes the whole read fail.
class Reader
{
public:
    explicit Reader(const QJsonObject& object)
        : m_object(object)
    {
    }
    bool ok() const { return m_ok; }

    QString text(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isString())
            m_ok = false;
        return value.toString();
    }
    std::optional<QString> optionalText(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString())
            m_ok = false;
        return value.toString();
    }
    std::optional<bool> optionalFlag(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isBool())
            m_ok = false;
        return value.toBool();
    }
    QJsonArray array(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isArray())
            m_ok = false;
        return value.toArray();
    }
    template<class Read> auto objects(const char* key, Read read)
    {
        QList<std::invoke_result_t<Read, const QJsonObject&, bool&>> items;
        for (const QJsonValue& value : array(key)) {
            if (!value.isObject()) {
                m_ok = false;
                break;
            }
            items << read(value.toObject(), m_ok);
        }
        return items;
    }

private:
    const QJsonObject& m_object;
    bool m_ok = true;
};

WebSync::WebIntegration readIntegration(const QJsonObject& object, bool& ok)
{
    Reader reader(object);
    WebSync::WebIntegration entry;
    entry.id = reader.text("id");
    entry.type = reader.text("type");
    entry.provider = reader.text("provider");
    entry.displayName = reader.optionalText("displayName");
    entry.username = reader.optionalText("username");
    entry.status = reader.text("status");
    entry.avatarUrl = reader.optionalText("avatarUrl");
    entry.workspaceId = reader.optionalText("workspaceId");
    ok = ok && reader.ok();
    return entry;
}

struct WorkspaceNode
{
    WorkspaceRow row;
    QList<WebSync::WebIntegration> integrations;
};

struct OrganisationNode
{
    QList<WorkspaceNode> workspaces;
    QList<WebSync::WebIntegration> integrations;
};

std::optional<WebSync::Directory> readDirectory(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Reader reader(object);
    WebSync::Directory directory;
    directory.activeOrganizationId = reader.optionalText("activeOrganizationId");
    const QList<OrganisationNode> organisations = reader.objects("organizations", [](const QJsonObject& org, bool& ok) {
        Reader orgReader(org);
        OrganisationNode node;
        const QString orgId = orgReader.text("id");
        const QString orgName = orgReader.text("name");
        const QString orgSlug = orgReader.optionalText("slug").value_or(QString());
        node.workspaces = orgReader.objects("workspaces", [&](const QJsonObject& ws, bool& wsOk) {
            Reader wsReader(ws);
            WorkspaceNode workspace;
            workspace.row.workspaceId = wsReader.text("id");
            workspace.row.workspaceName = wsReader.text("name");
            workspace.row.workspaceSlug = wsReader.optionalText("slug").value_or(QString());
            workspace.row.isDefault = wsReader.optionalFlag("isDefault").value_or(false);
            wsReader.optionalText("status");
            workspace.integrations = wsReader.objects("integrations", readIntegration);
            wsOk = wsOk && wsReader.ok();
            return workspace;
        });
        node.integrations = orgReader.objects("integrations", readIntegration);
        for (WorkspaceNode& workspace : node.workspaces) {
            workspace.row.orgId = orgId;
            workspace.row.orgName = orgName;
            workspace.row.orgSlug = orgSlug;
        }
        ok = ok && orgReader.ok();
        return node;
    });
    if (!reader.ok())
        return std::nullopt;

    std::map<QString, WebSync::WebIntegration> byId;
    for (const OrganisationNode& organisation : organisations) {
        for (const WorkspaceNode& workspace : organisation.workspaces) {
            directory.workspaces << workspace.row;
            for (const WebSync::WebIntegration& entry : workspace.integrations)
                byId.insert_or_assign(entry.id, entry);
        }
        for (const WebSync::WebIntegration& entry : organisation.integrations)
            byId.insert_or_assign(entry.id, entry);
    }
    for (const auto& [id, entry] : byId)
        directory.integrations << entry;
    const auto connected
        = [](const WebSync::WebIntegration& entry) { return entry.status.toUpper() == QLatin1String("CONNECTED"); };
    std::stable_sort(directory.integrations.begin(), directory.integrations.end(),
                     [&connected](const WebSync::WebIntegration& a, const WebSync::WebIntegration& b) {
                         if (connected(a) != connected(b))
                             return connected(a);
                         if (a.type != b.type)
                             return a.type < b.type;
                         return a.displayName.value_or(QString()) < b.displayName.value_or(QString());
                     });
    return directory;
}

std::optional<QString> preferredWorkspace(const WebSync::Directory& directory)
{
    if (!directory.activeOrganizationId)
        return std::nullopt;
    const QString& orgId = *directory.activeOrganizationId;
    for (const WorkspaceRow& row : directory.workspaces) {
        if (row.orgId == orgId && row.isDefault)
            return row.workspaceId;
    }
    for (const WorkspaceRow& row : directory.workspaces) {
        if (row.orgId == orgId)
            return row.workspaceId;
    }
    return std::nullopt;
}
} // namespace

WebSync::WebSync(QObject* parent)
    : QObject(parent)
    , m_api(new WebApi(this))
    , m_selectedWorkspaceId(QSettings().value(LocalDB::activeWorkspaceIdKey, QStringLiteral("local")).toString())
{
}

WebSync::~WebSync() = default;

void WebSync::setWorkspaces(const QList<WorkspaceRow>& workspaces)
{
    if (workspaces == m_workspaces)
        return;
    m_workspaces = workspaces;
    emit workspacesChanged();
}

void WebSync::selectWorkspace(const QString& workspaceId)
{
    if (!m_db) {
        setSelectedWorkspaceId(workspaceId);
        return;
    }
    const Result<QString> active = m_db->selectWorkspace(workspaceId, std::nullopt);
    if (!active.ok()) {
        qWarning().noquote() << "WebSync.selectWorkspace:" << active.error();
        m_lastError = active.error();
        m_choiceFailed = true;
        emit changed();
        return;
    }
    if (std::exchange(m_choiceFailed, false)) {
        m_lastError.reset();
        emit changed();
    }
    setSelectedWorkspaceId(*active);
}

void WebSync::setSelectedWorkspaceId(const QString& workspaceId)
{
    if (workspaceId == m_selectedWorkspaceId)
        return;
    m_selectedWorkspaceId = workspaceId;
    emit selectedWorkspaceIdChanged(workspaceId);
}

std::optional<WebSync::Directory> WebSync::decodeDirectory(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();
    if (top.contains(QLatin1String("data"))) {
        if (std::optional<Directory> wrapped = readDirectory(top.value(QLatin1String("data"))))
            return wrapped;
    }
    return readDirectory(top);
}

void WebSync::refresh()
{
    const QPointer<SessionStore> session = m_session;
    if (!session || !session->token()) {
        if (m_lastError != QStringLiteral("Sign in first")) {
            m_lastError = QStringLiteral("Sign in first");
            m_choiceFailed = false;
            emit changed();
        }
        return;
    }
    m_syncing = true;
    m_lastError.reset();
    m_choiceFailed = false;
    emit changed();

    const QVariant storedPath = QSettings().value(bootstrapPathKey);
    const QString path = storedPath.isValid() ? storedPath.toString() : defaultBootstrapPath;
    const std::optional<QUrl> url = WebApi::urlFor(path);
    if (!url) {
        fail(QStringLiteral("Bad URL ") + path, 0, session);
        return;
    }
    const WebHeaders headers { { QByteArrayLiteral("Authorization"), "Bearer " + session->token()->toUtf8() },
                               { QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json") } };
    m_api->get(*url, headers, this, [this, session, path](const WebReply& reply) {
        if (!reply.answered()) {
            fail(reply.transportError, 0, session);
            return;
        }
        if (reply.status == 0) {
            fail(QStringLiteral("No response"), 0, session);
            return;
        }
        if (!reply.success()) {
            fail(QStringLiteral("HTTP %1 on %2 \u2014 ").arg(reply.status).arg(path)
                     + WebApi::bodyExcerpt(reply.body, 160),
                 reply.status, session);
            return;
        }
        store(reply.body, reply.status, session);
    });
}

void WebSync::store(const QByteArray& body, int status, const QPointer<SessionStore>& session)
{
    // One directory at a time, in the order the answers came: a later one waits, and only the newest that waits is
    // kept, so an older directory never lands on top of a newer one.
    if (m_storing) {
        m_waiting = Waiting { body, status, session };
        return;
    }
    m_storing = true;
    const QString dbPath = m_db ? m_db->path() : QString();
    // Decoding a large directory and writing its rows take seconds: a worker does both, on a connection of its own.
    // The application's connection then only chooses the active workspace among the rows.
    runOnWorker(
        this,
        [body, dbPath] {
            Stored stored;
            stored.directory = decodeDirectory(body);
            if (!stored.directory) {
                stored.excerpt = WebApi::bodyExcerpt(body, 160);
                return stored;
            }
            stored.preferred = preferredWorkspace(*stored.directory);
            if (!dbPath.isEmpty())
                stored.rowsStored
                    = LocalDB(dbPath, LocalDB::Schema::Skip, LocalDB::Threads::One, LocalDB::Missing::Fail)
                          .storeDirectoryRows(stored.directory->workspaces);
            return stored;
        },
        [this, status, session](Stored stored) {
            m_storing = false;
            if (!stored.directory)
                fail(QStringLiteral("Unexpected response shape: ") + stored.excerpt, status, session);
            else
                publish(stored, session);
            if (std::optional<Waiting> next = std::exchange(m_waiting, std::nullopt))
                store(next->body, next->status, next->session);
        });
}

void WebSync::fail(const QString& message, int status, const QPointer<SessionStore>& session)
{
    qWarning().noquote() << "WebSync.refresh:" << message;
    m_lastError = message;
    m_choiceFailed = false;
    // Decided on the status itself: a body that merely mentions 401 does not mark the session.
    if (status == 401 && session && !session->webRejected())
        session->setWebRejected(true);
    m_syncing = false;
    emit changed();
}

void WebSync::publish(const Stored& stored, const QPointer<SessionStore>& session)
{
    const Directory& directory = *stored.directory;
    QString activeId = stored.preferred.value_or(m_selectedWorkspaceId);
    if (m_db) {
        activeId = stored.rowsStored ? m_db->chooseWorkspaceFrom(directory.workspaces, stored.preferred)
                                     : m_db->activeWorkspaceId(true);
    }
    setWorkspaces(directory.workspaces);
    setSelectedWorkspaceId(activeId);
    m_integrations = directory.integrations;
    m_lastSyncedAt = QDateTime::currentDateTimeUtc();
    if (session && session->webRejected())
        session->setWebRejected(false);
    m_syncing = false;
    qInfo("WebSync.refresh: %lld workspaces, %lld integrations", static_cast<long long>(m_workspaces.size()),
          static_cast<long long>(m_integrations.size()));
    emit changed();
}
