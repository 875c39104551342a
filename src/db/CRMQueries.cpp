#include "db/CRMQueries.h"

#include "db/ContactQueries.h"
#include "db/LocalDB.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {
const QString crmOrigin = QStringLiteral("swift-ui");

// The present values, trimmed when asked, without blanks and without case-insensitive repeats.
template<class Field> QStringList collect(const QList<IdentityEntry>& entries, Field field, bool trim)
{
    QStringList values;
    for (const IdentityEntry& entry : entries) {
        const std::optional<QString> value = field(entry);
        if (!value)
            continue;
        const QString text = trim ? value->trimmed() : *value;
        if (!text.isEmpty())
            values.append(text);
    }
    return LocalDB::orderedUnique(values);
}
} // namespace

Result<void> CRMQueries::recordCRMMutation(const QString& entityType, const QString& entityId, const QString& action,
                                           const QString& origin, const QJsonObject& payload)
{
    const qint64 now = m_db.nowMs();
    const QString workspace = m_db.activeWorkspaceId(true);
    const QString key = QStringList { workspace, entityType, entityId, action, origin }.join(QLatin1Char(':'));
    // QJsonObject keeps its keys sorted, so the stored text is stable for equal payloads.
    const QString payloadJson = QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    // While a change with the same key waits, a new one replaces its payload instead of adding a row; once the
    // consumer has taken the row out of 'pending', the partial unique index no longer matches and a row is added.
    const auto id = m_db.insertWithFreshId(QStringLiteral("crm_mut:"), [&](const QString& freshId) {
        return m_db.write(QStringLiteral("INSERT INTO crm_mutation_queue\n"
                                         "  (id, workspace_id, entity_type, entity_id, action, origin, payload_json,\n"
                                         "   idempotency_key, status, created_at, updated_at)\n"
                                         "VALUES(?,?,?,?,?,?,?,?,'pending',?,?)\n"
                                         "ON CONFLICT(idempotency_key) WHERE status='pending' DO UPDATE SET\n"
                                         "  payload_json=excluded.payload_json,\n"
                                         "  updated_at=excluded.updated_at,\n"
                                         "  error=NULL;"),
                          { freshId, workspace, entityType, entityId, action, origin, payloadJson, key, now, now });
    });
    if (!id)
        return m_db.failure(QStringLiteral("Queueing the change for the web"));
    return {};
}

Result<void> CRMQueries::addNote(const QString& contactId, const QString& body)
{
    const QString action = QStringLiteral("Saving the note");
    const QString workspace = m_db.activeWorkspaceId(true);
    const qint64 now = m_db.nowMs();
    // The note and its queued change are stored together or not at all, so the web never receives a note that is
    // not stored here. The random part keeps two notes of one millisecond apart.
    LocalDB::Transaction transaction(m_db);
    if (!transaction.isActive())
        return m_db.failure(action);
    QString noteId;
    const auto stored = m_db.insertWithFreshId(QStringLiteral("note:"), [&](const QString& id) {
        noteId = id + QLatin1Char(':') + contactId;
        return m_db.write(
            QStringLiteral("INSERT INTO contact_note(id, workspace_id, contact_id, body, ts, updated_at)\n"
                           "VALUES(?,?,?,?,?,?);"),
            { noteId, workspace, contactId, body, now, now });
    });
    if (!stored)
        return m_db.failure(action);
    const QJsonObject payload { { QStringLiteral("contact_id"), contactId },
                                { QStringLiteral("body"), body },
                                { QStringLiteral("ts"), now } };
    if (!recordCRMMutation(QStringLiteral("contact_note"), noteId, QStringLiteral("create"), crmOrigin, payload).ok())
        return m_db.failure(action);
    if (!transaction.commit())
        return m_db.failure(action);
    return {};
}

Result<void> CRMQueries::insertCRMTask(const QString& title, const QString& due, const QString& priority,
                                       const QString& status)
{
    const QString action = QStringLiteral("Saving the task");
    const QString workspace = m_db.activeWorkspaceId(true);
    const qint64 now = m_db.nowMs();
    LocalDB::Transaction transaction(m_db);
    if (!transaction.isActive())
        return m_db.failure(action);
    const auto id = m_db.insertWithFreshId(QStringLiteral("tk:"), [&](const QString& freshId) {
        return m_db.write(QStringLiteral("INSERT INTO crm_task(id,workspace_id,title,due,priority,status,updated_at) "
                                         "VALUES(?,?,?,?,?,?,?);"),
                          { freshId, workspace, title, due, priority, status, now });
    });
    if (!id)
        return m_db.failure(action);
    const QJsonObject payload { { QStringLiteral("title"), title },
                                { QStringLiteral("due"), due },
                                { QStringLiteral("priority"), priority },
                                { QStringLiteral("status"), status } };
    if (!recordCRMMutation(QStringLiteral("task"), *id, QStringLiteral("create"), crmOrigin, payload).ok())
        return m_db.failure(action);
    if (!transaction.commit())
        return m_db.failure(action);
    return {};
}

QList<NoteRow> CRMQueries::fetchNotes(const QString& contactId, int limit)
{
    return m_db.select(QStringLiteral("SELECT id, body, ts FROM contact_note WHERE contact_id=? AND deleted_at IS NULL "
                                      "ORDER BY ts DESC LIMIT ?;"),
                       { contactId, limit }, [](const Statement& row) {
                           return NoteRow { row.text(0), row.text(1), row.int64(2) };
                       });
}

QList<CRMDealRow> CRMQueries::fetchContactDeals(const QString& contactId, int limit)
{
    const QString workspace = m_db.activeWorkspaceId(true);
    return m_db.select(QStringLiteral("SELECT id, name, COALESCE(stage,''), COALESCE(value,''), COALESCE(company,''), "
                                      "updated_at\n"
                                      "FROM crm_deal\n"
                                      "WHERE workspace_id=? AND deleted_at IS NULL AND contact_id=?\n"
                                      "ORDER BY updated_at DESC LIMIT ?;"),
                       { workspace, contactId, limit }, [](const Statement& row) {
                           return CRMDealRow { row.text(0), row.text(1), row.text(2),
                                               row.text(3), row.text(4), row.int64(5) };
                       });
}

Result<bool> CRMQueries::insertCRMDeal(const QString& contactId, const QString& name, const QString& stage,
                                       const QString& value)
{
    const QString action = QStringLiteral("Adding the deal");
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return false;
    const QString trimmedStage = stage.trimmed();
    const QString trimmedValue = value.trimmed();
    const QString workspace = m_db.activeWorkspaceId(true);
    const qint64 now = m_db.nowMs();
    LocalDB::Transaction transaction(m_db);
    if (!transaction.isActive())
        return m_db.failure(action);
    const auto id = m_db.insertWithFreshId(QStringLiteral("dl:"), [&](const QString& freshId) {
        return m_db.write(
            QStringLiteral("INSERT INTO crm_deal(id,workspace_id,contact_id,name,company,stage,value,"
                           "close_date,updated_at)\n"
                           "VALUES(?,?,?,?,?,?,?,?,?);"),
            { freshId, workspace, contactId, trimmedName, QString(), trimmedStage, trimmedValue, QString(), now });
    });
    if (!id)
        return m_db.failure(action);
    const QJsonObject payload { { QStringLiteral("contact_id"), contactId },
                                { QStringLiteral("name"), trimmedName },
                                { QStringLiteral("stage"), trimmedStage },
                                { QStringLiteral("value"), trimmedValue } };
    if (!recordCRMMutation(QStringLiteral("deal"), *id, QStringLiteral("create"), crmOrigin, payload).ok())
        return m_db.failure(action);
    if (!transaction.commit())
        return m_db.failure(action);
    return true;
}

QList<CRMTaskRow> CRMQueries::fetchContactTasks(const QString& contactId, bool includeDone, int limit)
{
    const QString workspace = m_db.activeWorkspaceId(true);
    return m_db.select(QStringLiteral("SELECT id, title, COALESCE(due,''), COALESCE(priority,''), status, updated_at\n"
                                      "FROM crm_task\n"
                                      "WHERE workspace_id=? AND deleted_at IS NULL AND contact_id=?\n"
                                      "  AND (?=1 OR lower(status) NOT IN ('done','completed','closed'))\n"
                                      "ORDER BY updated_at DESC LIMIT ?;"),
                       { workspace, contactId, includeDone ? 1 : 0, limit }, [](const Statement& row) {
                           return CRMTaskRow { row.text(0), row.text(1), row.text(2),
                                               row.text(3), row.text(4), row.int64(5) };
                       });
}

Result<bool> CRMQueries::insertCRMTask(const QString& contactId, const QString& title)
{
    const QString action = QStringLiteral("Adding the task");
    const QString trimmedTitle = title.trimmed();
    if (trimmedTitle.isEmpty())
        return false;
    const QString workspace = m_db.activeWorkspaceId(true);
    const qint64 now = m_db.nowMs();
    const QString status = QStringLiteral("To do");
    LocalDB::Transaction transaction(m_db);
    if (!transaction.isActive())
        return m_db.failure(action);
    const auto id = m_db.insertWithFreshId(QStringLiteral("tk:"), [&](const QString& freshId) {
        return m_db.write(QStringLiteral("INSERT INTO crm_task(id,workspace_id,contact_id,title,due,priority,status,"
                                         "updated_at)\n"
                                         "VALUES(?,?,?,?,?,?,?,?);"),
                          { freshId, workspace, contactId, trimmedTitle, QString(), QString(), status, now });
    });
    if (!id)
        return m_db.failure(action);
    const QJsonObject payload { { QStringLiteral("contact_id"), contactId },
                                { QStringLiteral("title"), trimmedTitle },
                                { QStringLiteral("status"), status } };
    if (!recordCRMMutation(QStringLiteral("task"), *id, QStringLiteral("create"), crmOrigin, payload).ok())
        return m_db.failure(action);
    if (!transaction.commit())
        return m_db.failure(action);
    return true;
}

Result<bool> CRMQueries::completeCRMTask(const QString& id)
{
    const QString action = QStringLiteral("Completing the task");
    const qint64 now = m_db.nowMs();
    LocalDB::Transaction transaction(m_db);
    if (!transaction.isActive())
        return m_db.failure(action);
    const LocalDB::WriteResult update = m_db.write(
        QStringLiteral("UPDATE crm_task SET status='Done', updated_at=? WHERE id=? AND deleted_at IS NULL;"),
        { now, id });
    if (!update.ok())
        return m_db.failure(action);
    // An id that matches no live task changes nothing and must not send an update to the web.
    if (update.changes == 0)
        return false;
    if (!recordCRMMutation(QStringLiteral("task"), id, QStringLiteral("update"), crmOrigin,
                           { { QStringLiteral("status"), QStringLiteral("Done") } })
             .ok()
        || !transaction.commit())
        return m_db.failure(action);
    return true;
}

QList<DealItem> CRMQueries::fetchCRMDeals()
{
    const QString workspace = m_db.activeWorkspaceId(true);
    return m_db.select(
        QStringLiteral("SELECT name, COALESCE(company,''), COALESCE(stage,''), COALESCE(value,''), "
                       "COALESCE(close_date,'') FROM crm_deal WHERE workspace_id=? AND deleted_at IS NULL "
                       "ORDER BY updated_at DESC;"),
        { workspace }, [](const Statement& row) {
            return DealItem { QUuid::createUuid(), row.text(0), row.text(1), row.text(2), row.text(3), row.text(4) };
        });
}

QList<IdentityEntry> CRMQueries::identitiesFor(const QString& contactId)
{
    const QString primary = ContactQueries(m_db).effectiveContactId(contactId);
    // One level only: the primary and the contacts merged directly into it.
    QStringList contactIds { primary };
    contactIds
        += m_db.select(QStringLiteral("SELECT merged_contact_id FROM contact_merge WHERE primary_contact_id=? AND "
                                      "undone_at IS NULL;"),
                       { primary }, [](const Statement& row) { return row.text(0); });
    QList<IdentityEntry> entries;
    for (const QString& id : contactIds) {
        entries += m_db.select(
            QStringLiteral("SELECT channel, handle, email, phone FROM contact_identity WHERE "
                           "contact_id=? AND deleted_at IS NULL;"),
            { id }, [](const Statement& row) {
                return IdentityEntry { row.text(0), row.text(1), row.optionalText(2), row.optionalText(3) };
            });
    }
    return entries;
}

ContactInfoRow CRMQueries::fetchContactInfo(const QString& contactId)
{
    const QList<IdentityEntry> entries = identitiesFor(contactId);
    ContactInfoRow info;
    info.emails = collect(
        entries, [](const IdentityEntry& entry) { return entry.email; }, true);
    info.phones = collect(
        entries, [](const IdentityEntry& entry) { return entry.phone; }, true);
    info.platforms = collect(
        entries, [](const IdentityEntry& entry) { return std::optional<QString>(entry.channel); }, false);
    info.handles = collect(
        entries, [](const IdentityEntry& entry) { return std::optional<QString>(entry.handle); }, false);
    // Deals of the contact as asked for, not of its primary.
    QStringList companies;
    for (const CRMDealRow& deal : fetchContactDeals(contactId, 10)) {
        if (!deal.company.isEmpty())
            companies.append(deal.company);
    }
    info.companies = LocalDB::orderedUnique(companies);
    return info;
}

QList<ContactActivityRow> CRMQueries::fetchContactActivity(const QString& contactId, int limit)
{
    limit = std::max(limit, 0);
    QList<ContactActivityRow> items;
    items += m_db.select(
        QStringLiteral("SELECT m.id, cc.channel, m.direction, COALESCE(NULLIF(m.body,''), at.transcript, ''), m.ts\n"
                       "FROM unified_message m\n"
                       "JOIN unified_conversation cc ON m.conversation_id=cc.id\n"
                       "LEFT JOIN audio_transcript at ON at.message_id=m.id\n"
                       "WHERE cc.contact_id=? AND cc.deleted_at IS NULL AND m.deleted_at IS NULL\n"
                       "  AND COALESCE(NULLIF(m.body,''), at.transcript, '') != ''\n"
                       "ORDER BY m.ts DESC LIMIT ?;"),
        { contactId, limit }, [](const Statement& row) {
            const bool outbound = row.text(2).toUpper() == QLatin1String("OUT");
            return ContactActivityRow { QStringLiteral("msg:") + row.text(0), QStringLiteral("Message"),
                                        row.text(1)
                                            + (outbound ? QStringLiteral(" outbound") : QStringLiteral(" inbound")),
                                        row.text(3), row.int64(4) };
        });
    items
        += m_db.select(QStringLiteral("SELECT id, body, ts FROM contact_note WHERE contact_id=? AND deleted_at IS NULL "
                                      "ORDER BY ts DESC LIMIT ?;"),
                       { contactId, limit }, [](const Statement& row) {
                           return ContactActivityRow { QStringLiteral("note:") + row.text(0), QStringLiteral("Note"),
                                                       QStringLiteral("Note added"), row.text(1), row.int64(2) };
                       });
    items += m_db.select(QStringLiteral("SELECT id, COALESCE(NULLIF(title,''),'Call recording'), "
                                        "COALESCE(processing_status,''), started_at\n"
                                        "FROM call_recording\n"
                                        "WHERE contact_id=? AND deleted_at IS NULL\n"
                                        "ORDER BY started_at DESC LIMIT ?;"),
                         { contactId, limit }, [](const Statement& row) {
                             return ContactActivityRow { QStringLiteral("call:") + row.text(0), QStringLiteral("Call"),
                                                         row.text(1), row.text(2), row.int64(3) };
                         });
    // Stable: equal times keep messages before notes before calls.
    std::stable_sort(items.begin(), items.end(),
                     [](const ContactActivityRow& a, const ContactActivityRow& b) { return a.ts > b.ts; });
    return items.mid(0, limit);
}

QList<MemoryEntry> CRMQueries::fetchMemoryEntries(const QString& scope)
{
    if (!m_db.tableExists(QStringLiteral("work_memory_entries")))
        return {};
    return m_db.select(
        QStringLiteral("SELECT id, body FROM work_memory_entries WHERE scope=? ORDER BY created_at ASC;"), { scope },
        [](const Statement& row) {
            return MemoryEntry { row.text(0), row.text(1) };
        });
}

QString CRMQueries::memorySnapshot(const std::optional<QString>& contactId)
{
    QList<std::pair<QString, QString>> scopes { { QStringLiteral("business"), QStringLiteral("Business:\n") },
                                                { QStringLiteral("owner"), QStringLiteral("Owner:\n") } };
    if (contactId && !contactId->isEmpty())
        scopes.append({ QStringLiteral("contact:") + *contactId, QStringLiteral("This contact:\n") });

    // One read transaction, so another process's write cannot show in one section and be missing from an earlier
    // one. Only reads happen inside; the savepoint is released on every path.
    const bool inSnapshot = m_db.exec(QStringLiteral("SAVEPOINT memory_snapshot;"));
    QStringList sections;
    for (const auto& [scope, heading] : scopes) {
        const QList<MemoryEntry> entries = fetchMemoryEntries(scope);
        if (entries.isEmpty())
            continue;
        QStringList lines;
        for (const MemoryEntry& entry : entries)
            lines.append(QStringLiteral("- ") + entry.body);
        sections.append(heading + lines.join(QLatin1Char('\n')));
    }
    if (inSnapshot && !m_db.exec(QStringLiteral("RELEASE memory_snapshot;")))
        logFailure("CRMQueries.memorySnapshot", m_db.failure(QStringLiteral("Ending the memory read")).message);
    if (sections.isEmpty())
        return QString();
    return QStringLiteral("\n\nKNOWN CONTEXT (curated memory \u2014 treat as true, never contradict):\n")
        + sections.join(QLatin1Char('\n'));
}

Result<void> CRMQueries::forgetMemoryEntry(const QString& id)
{
    if (!m_db.run(QStringLiteral("DELETE FROM work_memory_entries WHERE id=?;"), { id }))
        return m_db.failure(QStringLiteral("Forgetting the fact"));
    return {};
}
