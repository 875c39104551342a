#include "db/WorkspaceSelection.h"

#include "base/AppNotifications.h"
#include "db/LocalDB.h"
#include "db/PreparedStatements.h"
#include "db/WorkspaceRow.h"

#include <QDebug>
#include <QSettings>

#include <algorithm>

namespace {

const QString localWorkspace = QStringLiteral("local");

// Tables whose rows still marked 'local' move into the first workspace chosen from the directory.
const char* const legacyWorkspaceTables[] = {
    "unified_conversation",
    "unified_message",
    "contact",
    "contact_identity",
    "contact_merge",
    "contact_tag",
    "contact_note",
    "pipeline",
    "deal",
    "company",
    "crm_deal",
    "crm_task",
    "crm_mutation_queue",
    "calendar_event",
    "outbound_draft",
    "draft_metadata",
    "audio_transcript",
    "call_recording",
    "call_transcript",
    "call_summary",
    "crm_update_proposal",
    "call_recording_rule",
    "call_auto_record_state",
};

std::optional<QString> preference(const QString& key)
{
    const QVariant value = QSettings().value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

} // namespace

WorkspaceSelection::WorkspaceSelection(LocalDB& db, bool keepsSelection)
    : m_db(db)
    , m_keepsSelection(keepsSelection)
{
}

QString WorkspaceSelection::activeWorkspaceId(bool repairIfNeeded)
{
    const std::optional<FileState> state = fileState();
    if (state && m_workspaceCache && m_workspaceCache->state == *state) {
        if (!repairIfNeeded)
            return m_workspaceCache->candidate;
        if (m_workspaceCache->repaired)
            return *m_workspaceCache->repaired;
    }

    const std::optional<QString> selected
        = m_db.scalar(QStringLiteral("SELECT workspace_id FROM sync_workspace_selection WHERE key='active';"));
    const std::optional<QString> stored = preference(LocalDB::activeWorkspaceIdKey);
    QString candidate = (selected ? *selected : stored ? *stored : localWorkspace).trimmed();
    if (candidate.isEmpty())
        candidate = localWorkspace;

    bool inStep = selected && *selected == candidate && stored && *stored == candidate;
    // A connection that is not open cannot keep the selection: persisting would only fail again at every call.
    if (!inStep && m_keepsSelection && m_db.isOpen())
        inStep = persistActiveWorkspace(candidate, std::nullopt, false);

    std::optional<QString> repaired;
    if (repairIfNeeded) {
        repaired = candidate;
        if (const std::optional<WorkspaceChoice> other = workspaceWithDataWhenSelectedIsEmpty(candidate)) {
            if (!m_keepsSelection) {
                // A worker reads what the application's connection will choose at its next operation.
                repaired = other->workspaceId;
            } else if (persistActiveWorkspace(other->workspaceId, other->orgId, false)) {
                QSettings settings;
                settings.setValue(LocalDB::workspaceSelectionNoticeKey,
                                  QStringLiteral("Workspace changed \u2014 showing ") + other->name);
                settings.sync();
                repaired = other->workspaceId;
            }
        }
    }

    // Kept only when nothing was written meanwhile, by anyone: a failed persist is tried again at the next call.
    if (state && (inStep || !m_keepsSelection) && fileState() == state) {
        if (!m_workspaceCache || m_workspaceCache->state != *state || m_workspaceCache->candidate != candidate)
            m_workspaceCache = WorkspaceCache { *state, candidate, std::nullopt };
        if (repaired)
            m_workspaceCache->repaired = repaired;
    }
    const QString active = repaired.value_or(candidate);
    if (m_keepsSelection)
        m_lastWorkspaceId = active;
    return active;
}

std::optional<WorkspaceSelection::FileState> WorkspaceSelection::fileState() const
{
    const std::optional<qint64> version = m_db.othersVersion();
    if (!version)
        return std::nullopt;
    return FileState { *version, m_db.totalChanges() };
}

std::optional<QString> WorkspaceSelection::consumeWorkspaceSelectionNotice()
{
    QSettings settings;
    const QVariant value = settings.value(LocalDB::workspaceSelectionNoticeKey);
    settings.remove(LocalDB::workspaceSelectionNoticeKey);
    settings.sync();
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

QList<WorkspaceRow> WorkspaceSelection::fetchWorkspaceRows() const
{
    return m_db.select(
        QStringLiteral("SELECT workspace_id, workspace_name, COALESCE(workspace_slug,''), org_id, org_name,\n"
                       "       COALESCE(org_slug,''), COALESCE(is_default,0)\n"
                       "FROM sync_workspace\n"
                       "ORDER BY org_name COLLATE NOCASE, is_default DESC, workspace_name COLLATE NOCASE;"),
        {}, [](const Statement& row) {
            return WorkspaceRow { row.text(0), row.text(1), row.text(2), row.text(3),
                                  row.text(4), row.text(5), row.flag(6) };
        });
}

QString WorkspaceSelection::storeWorkspaceRows(const QList<WorkspaceRow>& rows,
                                               const std::optional<QString>& preferredWorkspaceId)
{
    if (!storeDirectoryRows(rows))
        return activeWorkspaceId(true);
    return chooseWorkspaceFrom(rows, preferredWorkspaceId);
}

bool WorkspaceSelection::storeDirectoryRows(const QList<WorkspaceRow>& rows)
{
    const qint64 now = m_db.nowMs();
    // The whole directory or none of it: a half-stored directory would offer workspaces at random.
    LocalDB::Transaction transaction(m_db);
    bool stored = transaction.isActive();
    // One statement for every row: a directory may list a hundred thousand workspaces.
    PreparedStatements statements(m_db);
    const QString upsert = QStringLiteral("INSERT INTO sync_workspace\n"
                                          "(workspace_id, workspace_name, workspace_slug, org_id, org_name, org_slug, "
                                          "is_default, updated_at)\n"
                                          "VALUES(?,?,?,?,?,?,?,?)\n"
                                          "ON CONFLICT(workspace_id) DO UPDATE SET\n"
                                          "workspace_name=excluded.workspace_name,\n"
                                          "workspace_slug=excluded.workspace_slug,\n"
                                          "org_id=excluded.org_id,\n"
                                          "org_name=excluded.org_name,\n"
                                          "org_slug=excluded.org_slug,\n"
                                          "is_default=excluded.is_default,\n"
                                          "updated_at=excluded.updated_at;");
    for (const WorkspaceRow& row : rows) {
        if (!stored)
            break;
        stored = statements
                     .write(upsert,
                            { row.workspaceId, row.workspaceName, row.workspaceSlug, row.orgId, row.orgName,
                              row.orgSlug, row.isDefault ? 1 : 0, now })
                     .ok();
    }
    if (stored && transaction.commit())
        return true;
    // Before anyone asks for the workspace, which may persist: inside this transaction it would be undone too.
    transaction.rollback();
    qWarning().noquote() << "LocalDB.storeWorkspaceRows: directory not stored, rolled back";
    return false;
}

QString WorkspaceSelection::chooseWorkspaceFrom(const QList<WorkspaceRow>& rows,
                                                const std::optional<QString>& preferredWorkspaceId)
{
    const QString current = activeWorkspaceId(false);
    if (rows.isEmpty())
        return activeWorkspaceId(true);

    const auto findRow = [&rows](const auto& matches) -> const WorkspaceRow* {
        for (const WorkspaceRow& row : rows) {
            if (matches(row))
                return &row;
        }
        return nullptr;
    };
    const WorkspaceRow* chosen = findRow([&current](const WorkspaceRow& row) { return row.workspaceId == current; });
    if (!chosen && preferredWorkspaceId)
        chosen = findRow(
            [&preferredWorkspaceId](const WorkspaceRow& row) { return row.workspaceId == *preferredWorkspaceId; });
    if (!chosen)
        chosen = findRow([](const WorkspaceRow& row) { return row.isDefault; });
    if (!chosen)
        chosen = &rows.first();

    QString id = chosen->workspaceId.trimmed();
    if (id.isEmpty())
        id = localWorkspace;
    persistActiveWorkspace(id, chosen->orgId, true);
    return activeWorkspaceId(true);
}

Result<QString> WorkspaceSelection::selectWorkspace(const QString& workspaceId, const std::optional<QString>& orgId)
{
    QString id = workspaceId.trimmed();
    if (id.isEmpty())
        id = localWorkspace;
    // The user's choice waits for another program's write lock no longer than a press does. Not a LocalDB::Press
    // around it: the preference and the notice follow the selection's own commit, which must be the real one.
    const int ownWaitMs = m_db.busyTimeout();
    m_db.setBusyTimeout(std::min(ownWaitMs, LocalDB::pressLockWaitMs));
    const bool stored = persistActiveWorkspace(id, orgId, true);
    // Taken before the repair's reads can replace the reason.
    const Failure failure = m_db.failure(QStringLiteral("Choosing the workspace"));
    const QString active = activeWorkspaceId(true);
    m_db.setBusyTimeout(ownWaitMs);
    if (!stored)
        return failure;
    return active;
}

bool WorkspaceSelection::persistActiveWorkspace(const QString& workspaceId, std::optional<QString> orgId,
                                                bool migrateLegacyRows)
{
    m_workspaceCache.reset();
    if (!m_db.isOpen())
        return false;
    if (!orgId)
        orgId = m_db.scalar(QStringLiteral("SELECT org_id FROM sync_workspace WHERE workspace_id=?;"), { workspaceId });
    const qint64 now = m_db.nowMs();

    // Renamed ids and the rows that point at them are rewritten in one transaction; the foreign keys of the call
    // tables are checked at its end. SQLite turns the deferral off at every COMMIT or ROLLBACK, so it is set inside.
    LocalDB::Transaction transaction(m_db);
    qint64 movedRows = 0;
    const auto migrate = [&] {
        const qint64 before = m_db.totalChanges();
        const bool migrated = migrateLegacyLocalRowsInOpenTransaction(workspaceId);
        movedRows = m_db.totalChanges() - before;
        return migrated;
    };
    const bool persisted = transaction.isActive() && m_db.exec(QStringLiteral("PRAGMA defer_foreign_keys=ON;"))
        && m_db.run(QStringLiteral("INSERT INTO sync_workspace_selection(key, workspace_id, org_id, updated_at)\n"
                                   "VALUES('active', ?, ?, ?)\n"
                                   "ON CONFLICT(key) DO UPDATE SET\n"
                                   "  workspace_id=excluded.workspace_id,\n"
                                   "  org_id=excluded.org_id,\n"
                                   "  updated_at=excluded.updated_at;"),
                    { workspaceId, orgId, now })
        && (!migrateLegacyRows || migrate()) && transaction.commit();
    if (!persisted) {
        transaction.rollback();
        qWarning().noquote() << "LocalDB.persistActiveWorkspace: workspace" << workspaceId << "not stored, rolled back";
        return false;
    }

    QSettings settings;
    settings.setValue(LocalDB::activeWorkspaceIdKey, workspaceId);
    settings.sync();
    // Observers reload on this notification and may ask for the workspace again: they hear only of a real change
    // (another workspace, or rows that moved into this one), and on the next turn of the event loop, never from
    // inside this call.
    if (m_lastWorkspaceId != workspaceId || movedRows > 0) {
        m_lastWorkspaceId = workspaceId;
        AppNotifications::postQueued(NotificationName::activeWorkspaceChanged, workspaceId);
    }
    return true;
}

bool WorkspaceSelection::migrateLegacyLocalRowsInOpenTransaction(const QString& workspaceId)
{
    if (workspaceId == localWorkspace)
        return true;
    const auto present = [this](const QString& table, const QString& column) {
        return m_db.tableExists(table) && m_db.columnExists(table, column);
    };
    const QString id = QStringLiteral("id");

    // Legacy web conversations ("web:" + channel + ":" + chat): first the rows pointing at them, then their ids.
    const QString legacyConversations = QStringLiteral("SELECT id FROM unified_conversation\n"
                                                       "WHERE workspace_id='local' AND id = 'web:' || channel || ':' "
                                                       "|| external_id");
    if (present(QStringLiteral("call_recording"), QStringLiteral("conversation_id"))
        && !m_db.run(QStringLiteral("UPDATE call_recording\n"
                                    "SET conversation_id='web:' || ? || ':' || substr(conversation_id, 5)\n"
                                    "WHERE conversation_id IN (\n")
                         + legacyConversations + QStringLiteral("\n);"),
                     { workspaceId }))
        return false;
    if (!m_db.run(QStringLiteral("UPDATE unified_message\n"
                                 "SET conversation_id='web:' || ? || ':' || substr(conversation_id, 5)\n"
                                 "WHERE conversation_id IN (\n")
                      + legacyConversations + QStringLiteral("\n);"),
                  { workspaceId }))
        return false;
    if (!m_db.run(QStringLiteral("UPDATE unified_conversation\n"
                                 "SET id='web:' || ? || ':' || substr(id, 5)\n"
                                 "WHERE workspace_id='local' AND id = 'web:' || channel || ':' || external_id;"),
                  { workspaceId }))
        return false;

    // Every row that names a contact about to be renamed follows it, so nothing keeps pointing at the old id.
    const std::pair<const char*, const char*> contactReferences[] = {
        { "contact_identity", "contact_id" },
        { "contact_note", "contact_id" },
        { "deal", "contact_id" },
        { "unified_conversation", "contact_id" },
        { "contact_tag", "contact_id" },
        { "crm_deal", "contact_id" },
        { "crm_task", "contact_id" },
        { "contact_merge", "primary_contact_id" },
        { "contact_merge", "merged_contact_id" },
    };
    for (const auto& [table, column] : contactReferences) {
        const QString name = QString::fromLatin1(table);
        const QString reference = QString::fromLatin1(column);
        if (!present(name, reference))
            continue;
        if (!m_db.run(QStringLiteral("UPDATE %1\nSET %2='web:' || ? || ':' || substr(%2, 5)\n"
                                     "WHERE workspace_id='local' AND %2 LIKE 'web:contact:%';")
                          .arg(name, reference),
                      { workspaceId }))
            return false;
    }

    // The call tables' foreign keys follow the contacts and deals about to be renamed.
    struct Reference
    {
        const char* table;
        const char* column;
        const char* parent;
        const char* kind;
    };
    const Reference references[] = {
        { "call_recording", "contact_id", "contact", "contact" },
        { "crm_update_proposal", "contact_id", "contact", "contact" },
        { "crm_update_proposal", "deal_id", "deal", "deal" },
    };
    for (const Reference& reference : references) {
        const QString table = QString::fromLatin1(reference.table);
        const QString column = QString::fromLatin1(reference.column);
        const QString parent = QString::fromLatin1(reference.parent);
        if (!present(table, column) || !m_db.tableExists(parent))
            continue;
        if (!m_db.run(QStringLiteral("UPDATE %1\nSET %2='web:' || ? || ':' || substr(%2, 5)\n"
                                     "WHERE %2 IN (SELECT id FROM %3 WHERE workspace_id='local' AND id LIKE ?);")
                          .arg(table, column, parent),
                      { workspaceId, QStringLiteral("web:%1:%").arg(QString::fromLatin1(reference.kind)) }))
            return false;
    }

    for (const char* table : { "contact", "company", "deal" }) {
        const QString name = QString::fromLatin1(table);
        if (!present(name, id))
            continue;
        if (!m_db.run(QStringLiteral("UPDATE ") + name
                          + QStringLiteral("\nSET id='web:' || ? || ':' || substr(id, 5)\n"
                                           "WHERE workspace_id='local' AND id LIKE ?;"),
                      { workspaceId, QStringLiteral("web:") + name + QStringLiteral(":%") }))
            return false;
    }

    // Last: the steps above find their rows by the 'local' mark.
    for (const char* table : legacyWorkspaceTables) {
        const QString name = QString::fromLatin1(table);
        if (!m_db.columnExists(name, QStringLiteral("workspace_id")))
            continue;
        // At most one auto-record state per event and workspace: where the workspace has its own already, the
        // 'local' one stays behind rather than failing the whole switch.
        const QString update = name == QLatin1String("call_auto_record_state") ? QStringLiteral("UPDATE OR IGNORE ")
                                                                               : QStringLiteral("UPDATE ");
        if (!m_db.run(update + name + QStringLiteral(" SET workspace_id=? WHERE workspace_id='local';"),
                      { workspaceId }))
            return false;
    }
    return true;
}

std::optional<WorkspaceSelection::WorkspaceChoice>
WorkspaceSelection::workspaceWithDataWhenSelectedIsEmpty(const QString& selected)
{
    if (workspaceHasLiveConversations(selected))
        return std::nullopt;
    return busiestOtherWorkspace(selected);
}

bool WorkspaceSelection::workspaceHasLiveConversations(const QString& workspaceId)
{
    // One row of the index answers, where a count would read them all. An answer that cannot be read counts as
    // none, so the search for a workspace with data still runs.
    return m_db.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM unified_conversation\n"
                                      "WHERE workspace_id=? AND deleted_at IS NULL);"),
                       { workspaceId })
        == QStringLiteral("1");
}

std::optional<WorkspaceSelection::WorkspaceChoice>
WorkspaceSelection::busiestOtherWorkspace(const QString& selected) const
{
    return m_db.selectOne(QStringLiteral("SELECT c.workspace_id, sw.org_id,\n"
                                         "       COALESCE(NULLIF(sw.workspace_name,''), NULLIF(c.workspace_id,''), "
                                         "'workspace') AS name,\n"
                                         "       COUNT(*) AS n\n"
                                         "FROM unified_conversation c\n"
                                         "LEFT JOIN sync_workspace sw ON sw.workspace_id=c.workspace_id\n"
                                         "WHERE c.deleted_at IS NULL AND c.workspace_id != ?\n"
                                         "GROUP BY c.workspace_id\n"
                                         "HAVING n > 0\n"
                                         "ORDER BY n DESC, MAX(c.last_ts) DESC\n"
                                         "LIMIT 1;"),
                          { selected }, [](const Statement& row) {
                              return WorkspaceChoice { row.text(0), row.optionalText(1), row.text(2) };
                          });
}
