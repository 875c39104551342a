#include "db/LocalDB.h"

#include "db/CRMRows.h"

#include <QJsonDocument>

namespace {
const QString crmOrigin = QStringLiteral("swift-ui");
} // namespace

bool LocalDB::recordCRMMutation(const QString& entityType, const QString& entityId, const QString& action,
                                const QString& origin, const QJsonObject& payload)
{
    const qint64 now = nowMs();
    const QString workspace = activeWorkspaceId(true);
    const QString key = QStringList { workspace, entityType, entityId, action, origin }.join(QLatin1Char(':'));
    // QJsonObject keeps its keys sorted, so the stored text is stable for equal payloads.
    const QString payloadJson = QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    // While a change with the same key waits, a new one replaces its payload instead of adding a row; once the
    // consumer has taken the row out of 'pending', the partial unique index no longer matches and a row is added.
    const auto id = insertWithFreshId(QStringLiteral("crm_mut:"), [&](const QString& id) {
        return write(QStringLiteral("INSERT INTO crm_mutation_queue\n"
                                    "  (id, workspace_id, entity_type, entity_id, action, origin, payload_json,\n"
                                    "   idempotency_key, status, created_at, updated_at)\n"
                                    "VALUES(?,?,?,?,?,?,?,?,'pending',?,?)\n"
                                    "ON CONFLICT(idempotency_key) WHERE status='pending' DO UPDATE SET\n"
                                    "  payload_json=excluded.payload_json,\n"
                                    "  updated_at=excluded.updated_at,\n"
                                    "  error=NULL;"),
                     { id, workspace, entityType, entityId, action, origin, payloadJson, key, now, now });
    });
    return id.has_value();
}

bool LocalDB::addNote(const QString& contactId, const QString& body)
{
    const QString workspace = activeWorkspaceId(true);
    const qint64 now = nowMs();
    // The note and its queued change are stored together or not at all, so the web never receives a note that is
    // not stored here. The random part keeps two notes of one millisecond apart.
    Transaction transaction(*this);
    if (!transaction.isActive())
        return false;
    QString noteId;
    const auto stored = insertWithFreshId(QStringLiteral("note:"), [&](const QString& id) {
        noteId = id + QLatin1Char(':') + contactId;
        return write(QStringLiteral("INSERT INTO contact_note(id, workspace_id, contact_id, body, ts, updated_at)\n"
                                    "VALUES(?,?,?,?,?,?);"),
                     { noteId, workspace, contactId, body, now, now });
    });
    if (!stored)
        return false;
    const QJsonObject payload { { QStringLiteral("contact_id"), contactId },
                                { QStringLiteral("body"), body },
                                { QStringLiteral("ts"), now } };
    if (!recordCRMMutation(QStringLiteral("contact_note"), noteId, QStringLiteral("create"), crmOrigin, payload))
        return false;
    return transaction.commit();
}

bool LocalDB::insertCRMTask(const QString& title, const QString& due, const QString& priority, const QString& status)
{
    const QString workspace = activeWorkspaceId(true);
    const qint64 now = nowMs();
    Transaction transaction(*this);
    if (!transaction.isActive())
        return false;
    const auto id = insertWithFreshId(QStringLiteral("tk:"), [&](const QString& id) {
        return write(QStringLiteral("INSERT INTO crm_task(id,workspace_id,title,due,priority,status,updated_at) "
                                    "VALUES(?,?,?,?,?,?,?);"),
                     { id, workspace, title, due, priority, status, now });
    });
    if (!id)
        return false;
    const QJsonObject payload { { QStringLiteral("title"), title },
                                { QStringLiteral("due"), due },
                                { QStringLiteral("priority"), priority },
                                { QStringLiteral("status"), status } };
    if (!recordCRMMutation(QStringLiteral("task"), *id, QStringLiteral("create"), crmOrigin, payload))
        return false;
    return transaction.commit();
}

QList<NoteRow> LocalDB::fetchNotes(const QString& contactId)
{
    return select(
        QStringLiteral(
            "SELECT id, body, ts FROM contact_note WHERE contact_id=? AND deleted_at IS NULL ORDER BY ts DESC;"),
        { contactId }, [](const Statement& row) {
            return NoteRow { row.text(0), row.text(1), row.int64(2) };
        });
}

QList<CRMDealRow> LocalDB::fetchContactDeals(const QString& contactId, int limit)
{
    const QString workspace = activeWorkspaceId(true);
    return select(
        QStringLiteral("SELECT id, name, COALESCE(stage,''), COALESCE(value,''), COALESCE(company,''), "
                       "updated_at\n"
                       "FROM crm_deal\n"
                       "WHERE workspace_id=? AND deleted_at IS NULL AND contact_id=?\n"
                       "ORDER BY updated_at DESC LIMIT ?;"),
        { workspace, contactId, limit }, [](const Statement& row) {
            return CRMDealRow { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.int64(5) };
        });
}

bool LocalDB::insertCRMDeal(const QString& contactId, const QString& name, const QString& stage, const QString& value)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return false;
    const QString trimmedStage = stage.trimmed();
    const QString trimmedValue = value.trimmed();
    const QString workspace = activeWorkspaceId(true);
    const qint64 now = nowMs();
    Transaction transaction(*this);
    if (!transaction.isActive())
        return false;
    const auto id = insertWithFreshId(QStringLiteral("dl:"), [&](const QString& id) {
        return write(QStringLiteral("INSERT INTO crm_deal(id,workspace_id,contact_id,name,company,stage,value,"
                                    "close_date,updated_at)\n"
                                    "VALUES(?,?,?,?,?,?,?,?,?);"),
                     { id, workspace, contactId, trimmedName, QString(), trimmedStage, trimmedValue, QString(), now });
    });
    if (!id)
        return false;
    const QJsonObject payload { { QStringLiteral("contact_id"), contactId },
                                { QStringLiteral("name"), trimmedName },
                                { QStringLiteral("stage"), trimmedStage },
                                { QStringLiteral("value"), trimmedValue } };
    if (!recordCRMMutation(QStringLiteral("deal"), *id, QStringLiteral("create"), crmOrigin, payload))
        return false;
    return transaction.commit();
}

QList<CRMTaskRow> LocalDB::fetchContactTasks(const QString& contactId, bool includeDone, int limit)
{
    const QString workspace = activeWorkspaceId(true);
    return select(
        QStringLiteral("SELECT id, title, COALESCE(due,''), COALESCE(priority,''), status, updated_at\n"
                       "FROM crm_task\n"
                       "WHERE workspace_id=? AND deleted_at IS NULL AND contact_id=?\n"
                       "  AND (?=1 OR lower(status) NOT IN ('done','completed','closed'))\n"
                       "ORDER BY updated_at DESC LIMIT ?;"),
        { workspace, contactId, includeDone ? 1 : 0, limit }, [](const Statement& row) {
            return CRMTaskRow { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.int64(5) };
        });
}

bool LocalDB::insertCRMTask(const QString& contactId, const QString& title)
{
    const QString trimmedTitle = title.trimmed();
    if (trimmedTitle.isEmpty())
        return false;
    const QString workspace = activeWorkspaceId(true);
    const qint64 now = nowMs();
    const QString status = QStringLiteral("To do");
    Transaction transaction(*this);
    if (!transaction.isActive())
        return false;
    const auto id = insertWithFreshId(QStringLiteral("tk:"), [&](const QString& id) {
        return write(QStringLiteral("INSERT INTO crm_task(id,workspace_id,contact_id,title,due,priority,status,"
                                    "updated_at)\n"
                                    "VALUES(?,?,?,?,?,?,?,?);"),
                     { id, workspace, contactId, trimmedTitle, QString(), QString(), status, now });
    });
    if (!id)
        return false;
    const QJsonObject payload { { QStringLiteral("contact_id"), contactId },
                                { QStringLiteral("title"), trimmedTitle },
                                { QStringLiteral("status"), status } };
    if (!recordCRMMutation(QStringLiteral("task"), *id, QStringLiteral("create"), crmOrigin, payload))
        return false;
    return transaction.commit();
}

bool LocalDB::completeCRMTask(const QString& id)
{
    const qint64 now = nowMs();
    Transaction transaction(*this);
    if (!transaction.isActive())
        return false;
    const WriteResult update
        = write(QStringLiteral("UPDATE crm_task SET status='Done', updated_at=? WHERE id=? AND deleted_at IS NULL;"),
                { now, id });
    // An id that matches no live task changes nothing and must not send an update to the web.
    if (!update.ok() || update.changes == 0)
        return false;
    if (!recordCRMMutation(QStringLiteral("task"), id, QStringLiteral("update"), crmOrigin,
                           { { QStringLiteral("status"), QStringLiteral("Done") } }))
        return false;
    return transaction.commit();
}

QList<DealItem> LocalDB::fetchCRMDeals()
{
    const QString workspace = activeWorkspaceId(true);
    return select(QStringLiteral("SELECT name, COALESCE(company,''), COALESCE(stage,''), COALESCE(value,''), "
                                 "COALESCE(close_date,'') FROM crm_deal WHERE workspace_id=? AND deleted_at IS NULL "
                                 "ORDER BY updated_at DESC;"),
                  { workspace }, [](const Statement& row) {
                      return DealItem { QUuid::createUuid(), row.text(0), row.text(1),
                                        row.text(2),         row.text(3), row.text(4) };
                  });
}
