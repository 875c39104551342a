#include "db/LocalDBSchema.h"

#include "db/LocalDB.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

struct ColumnAddition
{
    const char* table;
    const char* column;
    const char* definition;
};

// Columns that later versions added to tables of the schema files; older files get them here.
constexpr ColumnAddition fileTableAdditions[] = {
    { "project", "category", "category TEXT NOT NULL DEFAULT ''" },
    { "unified_message", "media_type", "media_type TEXT" },
    { "unified_message", "media_path", "media_path TEXT" },
    { "contact", "avatar_path", "avatar_path TEXT" },
    { "unified_message", "status", "status INTEGER" },
    { "unified_conversation", "archived_at", "archived_at INTEGER" },
    { "unified_conversation", "muted", "muted INTEGER NOT NULL DEFAULT 0" },
    { "unified_message", "reaction", "reaction TEXT" },
    { "unified_message", "reactions", "reactions TEXT" },
    { "unified_message", "source", "source TEXT" },
    { "deal", "title", "title TEXT" },
    { "crm_deal", "contact_id", "contact_id TEXT" },
    { "crm_task", "contact_id", "contact_id TEXT" },
};

// Indexes of the file tables over columns that older files gain above: created once the columns exist, so the first
// start on such a file has them too.
const char* const indexesOverAddedColumns[] = {
    "CREATE INDEX IF NOT EXISTS idx_unified_conversation_live ON unified_conversation(workspace_id, deleted_at, "
    "archived_at, last_ts);",
    // The contact list folds a contact's conversations without reading the table: every column it needs is here.
    "CREATE INDEX IF NOT EXISTS idx_unified_conversation_contact ON unified_conversation(contact_id, deleted_at, "
    "archived_at, last_ts, unread, account_id, muted, external_id);",
    // The list of unarchived contacts walks the live conversations newest first and stops once it has a page.
    "CREATE INDEX IF NOT EXISTS idx_unified_conversation_recent ON unified_conversation(last_ts, contact_id, "
    "account_id) WHERE deleted_at IS NULL AND archived_at IS NULL AND contact_id IS NOT NULL;",
    // The unread badge sums the conversations with unread messages, not every conversation, after each change.
    "CREATE INDEX IF NOT EXISTS idx_unified_conversation_unread ON unified_conversation(workspace_id, unread) "
    "WHERE deleted_at IS NULL AND archived_at IS NULL AND unread > 0;",
    "CREATE INDEX IF NOT EXISTS idx_contact_identity_email ON contact_identity(email);",
    "CREATE INDEX IF NOT EXISTS idx_contact_identity_email_lower ON contact_identity(lower(email));",
    "CREATE INDEX IF NOT EXISTS idx_contact_identity_phone ON contact_identity(phone);",
};

// The web acknowledgement columns, added to every outbound_draft after the table is created.
constexpr ColumnAddition outboundDraftAdditions[] = {
    { "outbound_draft", "web_message_id", "web_message_id TEXT" },
    { "outbound_draft", "web_ack_status", "web_ack_status TEXT" },
    { "outbound_draft", "web_ack_at", "web_ack_at INTEGER" },
    { "outbound_draft", "web_ack_error", "web_ack_error TEXT" },
    { "outbound_draft", "provider_msg_id", "provider_msg_id TEXT" },
    { "outbound_draft", "error", "error TEXT" },
};

constexpr ColumnAddition draftMetadataAdditions[] = {
    { "draft_metadata", "contact_id", "contact_id TEXT" },
    { "draft_metadata", "conversation_id", "conversation_id TEXT" },
    { "draft_metadata", "intent", "intent TEXT NOT NULL DEFAULT 'draft'" },
    { "draft_metadata", "model", "model TEXT" },
    { "draft_metadata", "prompt_ref", "prompt_ref TEXT" },
    { "draft_metadata", "result_ref", "result_ref TEXT" },
    { "draft_metadata", "used_message_ids", "used_message_ids TEXT" },
    { "draft_metadata", "warnings", "warnings TEXT" },
    { "draft_metadata", "created_at", "created_at INTEGER NOT NULL DEFAULT 0" },
};

constexpr ColumnAddition audioTranscriptAdditions[] = {
    { "audio_transcript", "workspace_id", "workspace_id TEXT NOT NULL DEFAULT 'local'" },
    { "audio_transcript", "audio_path", "audio_path TEXT" },
    { "audio_transcript", "transcript", "transcript TEXT NOT NULL DEFAULT ''" },
    { "audio_transcript", "model", "model TEXT" },
    { "audio_transcript", "created_at", "created_at INTEGER NOT NULL DEFAULT 0" },
    { "audio_transcript", "updated_at", "updated_at INTEGER NOT NULL DEFAULT 0" },
};

const char* const contactMergeTable = R"(CREATE TABLE IF NOT EXISTS contact_merge (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  primary_contact_id TEXT NOT NULL,
  merged_contact_id TEXT NOT NULL,
  signal TEXT,
  conv_ids_json TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  undone_at INTEGER
);)";

// The letters-only key of each contact's name, by which merge suggestions find contacts of one name through an
// index. The application computes the keys (Unicode letters, which SQL cannot tell); the triggers mark a key
// pending (NULL) whenever any writer adds a contact, renames it or changes its id, so a key is never stale.
const char* const contactNameKeyTable = R"(CREATE TABLE IF NOT EXISTS contact_name_key (
  contact_id TEXT PRIMARY KEY,
  name_key TEXT
);)";

const char* const contactNameKeyTriggers = R"(
CREATE INDEX IF NOT EXISTS idx_contact_name_key ON contact_name_key(name_key, contact_id);
CREATE INDEX IF NOT EXISTS idx_contact_name_key_pending ON contact_name_key(contact_id) WHERE name_key IS NULL;
CREATE TRIGGER IF NOT EXISTS contact_name_key_insert AFTER INSERT ON contact BEGIN
  DELETE FROM contact_name_key WHERE contact_id=new.id;
  INSERT INTO contact_name_key(contact_id, name_key) VALUES(new.id, NULL);
END;
CREATE TRIGGER IF NOT EXISTS contact_name_key_update AFTER UPDATE OF id, display_name ON contact
WHEN old.id IS NOT new.id OR old.display_name IS NOT new.display_name BEGIN
  DELETE FROM contact_name_key WHERE contact_id IN (old.id, new.id);
  INSERT INTO contact_name_key(contact_id, name_key) VALUES(new.id, NULL);
END;
CREATE TRIGGER IF NOT EXISTS contact_name_key_delete AFTER DELETE ON contact BEGIN
  DELETE FROM contact_name_key WHERE contact_id=old.id;
END;)";

const char* const calendarEventTable = R"(CREATE TABLE IF NOT EXISTS calendar_event (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  title TEXT NOT NULL,
  start_ms INTEGER NOT NULL,
  end_ms INTEGER NOT NULL,
  all_day INTEGER NOT NULL DEFAULT 0,
  calendar TEXT,
  location TEXT,
  attendees INTEGER NOT NULL DEFAULT 0,
  attendees_json TEXT NOT NULL DEFAULT '[]',
  notes TEXT,
  updated_at INTEGER NOT NULL
);)";

const char* const meetingPrepCacheTable = R"(CREATE TABLE IF NOT EXISTS meeting_prep_cache (
  event_id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL DEFAULT 'local',
  title TEXT NOT NULL,
  raw_brief TEXT NOT NULL,
  ai_summary TEXT NOT NULL,
  model TEXT NOT NULL,
  generated_at INTEGER NOT NULL
);)";

const char* const cloudSyncCursorTable = R"(CREATE TABLE IF NOT EXISTS cloud_sync_cursor (
  conversation_id TEXT PRIMARY KEY,
  cloud_chat_id TEXT,
  last_synced_ms INTEGER NOT NULL DEFAULT 0,
  last_message_id TEXT,
  synced_at INTEGER
);)";

const char* const syncHealthTable = R"(CREATE TABLE IF NOT EXISTS sync_health (
  source TEXT PRIMARY KEY,
  status TEXT NOT NULL,
  last_started_at INTEGER,
  last_finished_at INTEGER,
  cursor INTEGER NOT NULL DEFAULT 0,
  counts_json TEXT NOT NULL DEFAULT '{}',
  last_error TEXT,
  updated_at INTEGER NOT NULL
);)";

const char* const engineInfoTable = R"(CREATE TABLE IF NOT EXISTS engine_info (
  id TEXT PRIMARY KEY DEFAULT 'engine',
  version TEXT NOT NULL,
  git_sha TEXT,
  started_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);)";

const char* const syncCommandTable = R"(CREATE TABLE IF NOT EXISTS sync_command (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL DEFAULT 'local',
  kind TEXT NOT NULL DEFAULT 'web_pull',
  status TEXT NOT NULL DEFAULT 'pending',
  source TEXT NOT NULL DEFAULT 'ui',
  requested_at INTEGER NOT NULL,
  started_at INTEGER,
  finished_at INTEGER,
  error TEXT
);)";

const char* const engineSettingsTable = R"(CREATE TABLE IF NOT EXISTS engine_settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL DEFAULT '',
  updated_at TEXT NOT NULL
);)";

const char* const outboundDraftTable = R"(CREATE TABLE IF NOT EXISTS outbound_draft (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL DEFAULT 'local',
  conversation_id TEXT NOT NULL,
  channel TEXT NOT NULL,
  account_id TEXT NOT NULL,
  external_id TEXT NOT NULL,
  title TEXT,
  body TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending',
  source TEXT DEFAULT 'mcp',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);)";

// The columns of ai_requests, shared by the fresh table and the rebuild of an old one.
const char* const aiRequestsColumns = R"((
  id TEXT PRIMARY KEY,
  instructions TEXT NOT NULL DEFAULT '',
  prompt TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending' CHECK(status IN ('pending','processing','done','error')),
  response TEXT,
  error TEXT,
  created_at INTEGER NOT NULL,
  claimed_at INTEGER,
  claimed_by TEXT,
  completed_at INTEGER
);)";

const char* const syncWorkspaceTable = R"(CREATE TABLE IF NOT EXISTS sync_workspace (
  workspace_id TEXT PRIMARY KEY,
  workspace_name TEXT NOT NULL,
  workspace_slug TEXT,
  org_id TEXT NOT NULL,
  org_name TEXT NOT NULL,
  org_slug TEXT,
  is_default INTEGER NOT NULL DEFAULT 0,
  updated_at INTEGER NOT NULL
);)";

const char* const syncWorkspaceSelectionTable = R"(CREATE TABLE IF NOT EXISTS sync_workspace_selection (
  key TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  org_id TEXT,
  updated_at INTEGER NOT NULL
);)";

const char* const draftMetadataTable = R"(CREATE TABLE IF NOT EXISTS draft_metadata (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL DEFAULT 'local',
  contact_id TEXT,
  conversation_id TEXT,
  intent TEXT NOT NULL,
  model TEXT,
  prompt_ref TEXT,
  result_ref TEXT,
  used_message_ids TEXT,
  warnings TEXT,
  created_at INTEGER NOT NULL
);)";

const char* const audioTranscriptTable = R"(CREATE TABLE IF NOT EXISTS audio_transcript (
  message_id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL DEFAULT 'local',
  audio_path TEXT,
  transcript TEXT NOT NULL,
  model TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);)";

const char* const crmMutationQueueTable = R"(CREATE TABLE IF NOT EXISTS crm_mutation_queue (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  action TEXT NOT NULL,
  origin TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  idempotency_key TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending',
  attempts INTEGER NOT NULL DEFAULT 0,
  error TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);)";

const char* const callRecordingTable = R"(CREATE TABLE IF NOT EXISTS call_recording (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL DEFAULT 'local',
  calendar_event_id TEXT,
  contact_id TEXT,
  conversation_id TEXT,
  title TEXT,
  source_app TEXT,
  source_bundle_id TEXT,
  capture_backend TEXT NOT NULL DEFAULT 'avaudiorecorder',
  capture_mode TEXT NOT NULL DEFAULT 'mic_only',
  started_at INTEGER NOT NULL,
  ended_at INTEGER,
  duration_ms INTEGER,
  audio_path TEXT,
  mic_audio_path TEXT,
  system_audio_path TEXT,
  mixed_audio_path TEXT,
  consent_required INTEGER NOT NULL DEFAULT 1,
  consent_granted INTEGER NOT NULL DEFAULT 0,
  consent_note TEXT,
  disclosure_mode TEXT,
  processing_status TEXT NOT NULL DEFAULT 'queued',
  processing_error TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  FOREIGN KEY(contact_id) REFERENCES contact(id),
  FOREIGN KEY(conversation_id) REFERENCES unified_conversation(id)
);)";

const char* const callRecordingRuleTable = R"(CREATE TABLE IF NOT EXISTS call_recording_rule (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL DEFAULT 'local',
  scope TEXT NOT NULL DEFAULT 'calendar_meetings',
  enabled INTEGER NOT NULL DEFAULT 0,
  start_lead_seconds INTEGER NOT NULL DEFAULT 60,
  stop_grace_seconds INTEGER NOT NULL DEFAULT 120,
  require_meeting_app INTEGER NOT NULL DEFAULT 0,
  consent_required INTEGER NOT NULL DEFAULT 1,
  disclosure_mode TEXT NOT NULL DEFAULT 'manual',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);)";

const char* const callAutoRecordStateTable = R"(CREATE TABLE IF NOT EXISTS call_auto_record_state (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL DEFAULT 'local',
  calendar_event_id TEXT NOT NULL,
  title TEXT NOT NULL,
  status TEXT NOT NULL,
  call_id TEXT,
  source_app TEXT,
  reason TEXT,
  started_at INTEGER,
  stopped_at INTEGER,
  updated_at INTEGER NOT NULL
);)";

const char* const callTranscriptTable = R"(CREATE TABLE IF NOT EXISTS call_transcript (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL DEFAULT 'local',
  call_id TEXT NOT NULL,
  segment_index INTEGER NOT NULL,
  speaker_label TEXT,
  speaker_kind TEXT NOT NULL DEFAULT 'unknown',
  track TEXT NOT NULL DEFAULT 'mixed',
  start_ms INTEGER,
  end_ms INTEGER,
  text TEXT NOT NULL,
  confidence REAL,
  model TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  FOREIGN KEY(call_id) REFERENCES call_recording(id)
);)";

const char* const callSummaryTable = R"(CREATE TABLE IF NOT EXISTS call_summary (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL DEFAULT 'local',
  call_id TEXT NOT NULL,
  summary TEXT NOT NULL,
  key_points_json TEXT NOT NULL DEFAULT '[]',
  decisions_json TEXT NOT NULL DEFAULT '[]',
  action_items_json TEXT NOT NULL DEFAULT '[]',
  followups_json TEXT NOT NULL DEFAULT '[]',
  who_said_what_json TEXT NOT NULL DEFAULT '[]',
  warnings_json TEXT NOT NULL DEFAULT '[]',
  model TEXT,
  prompt_ref TEXT,
  transcript_hash TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  FOREIGN KEY(call_id) REFERENCES call_recording(id)
);)";

const char* const crmUpdateProposalTable = R"(CREATE TABLE IF NOT EXISTS crm_update_proposal (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL DEFAULT 'local',
  call_id TEXT,
  contact_id TEXT,
  deal_id TEXT,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  confidence REAL,
  status TEXT NOT NULL DEFAULT 'pending',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  applied_at INTEGER,
  rejected_at INTEGER,
  error TEXT,
  FOREIGN KEY(call_id) REFERENCES call_recording(id),
  FOREIGN KEY(contact_id) REFERENCES contact(id),
  FOREIGN KEY(deal_id) REFERENCES deal(id)
);)";

// The inbound messages the application has counted and announced, each once: an engine may store a message before
// it reports it, and reports messages again after reconnects, so a stored row says nothing about either.
const char* const countedMessageTable = R"(CREATE TABLE counted_message (
  message_id TEXT PRIMARY KEY
) WITHOUT ROWID;)";

// One substring search table: FTS5 over every three-character sequence of a column, holding only the index (the
// text stays in its own table). Triggers keep it in step with every writer of the file, the engines included; a
// text that does not change leaves the index alone.
struct SearchIndex
{
    const QString& index;
    const char* table;
    const char* column;
};

QString sql(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

std::optional<QString> LocalDBSchema::schemaSQL(const QString& name)
{
    QFile resource(QStringLiteral(":/local-schema/") + name);
    if (resource.open(QIODevice::ReadOnly))
        return QString::fromUtf8(resource.readAll());

    // Only an explicit developer setting may bring SQL from outside the installation.
    const QString folder = qEnvironmentVariable("PAVONET_SCHEMA_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return std::nullopt;
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

LocalDBSchema::LocalDBSchema(LocalDB& db)
    : m_db(db)
{
}

Result<void> LocalDBSchema::apply()
{
    m_firstFailure.reset();
    const auto addColumns = [this](const auto& additions) {
        for (const ColumnAddition& addition : additions)
            addColumnIfMissing(sql(addition.table), sql(addition.column), sql(addition.definition));
    };

    const std::optional<QString> core = schemaSQL(QStringLiteral("schema-v1.sql"));
    if (!core) {
        qWarning().noquote() << "LocalDB: schema file not found";
        return Failure { QStringLiteral("Updating the database %1 failed: the schema file is missing from the "
                                        "installation")
                             .arg(m_db.path()) };
    }
    // One transaction instead of one commit (and one sync to disk) per statement, which made every start slow. A
    // failing statement still fails alone and the steps after it still run, as without the transaction.
    LocalDB::Transaction transaction(m_db);
    exec(*core);

    mergeDuplicateAgentsIfNeeded();
    if (const std::optional<QString> ops = schemaSQL(QStringLiteral("schema-ops-v1.sql")))
        exec(*ops);
    else
        qWarning().noquote() << "LocalDB: ops schema file not found";

    addColumns(fileTableAdditions);
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_crm_deal_contact ON crm_deal(contact_id, updated_at);"));
    exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_crm_task_contact_status ON crm_task(contact_id, status, updated_at);"));
    addColumnIfMissing(QStringLiteral("contact_identity"), QStringLiteral("email"), QStringLiteral("email TEXT"));
    addColumnIfMissing(QStringLiteral("contact_identity"), QStringLiteral("phone"), QStringLiteral("phone TEXT"));
    for (const char* index : indexesOverAddedColumns)
        exec(sql(index));

    exec(sql(contactMergeTable));
    // Resolving a merged contact and listing the merges into one.
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_contact_merge_merged ON contact_merge(merged_contact_id, "
                        "undone_at);"));
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_contact_merge_primary ON contact_merge(primary_contact_id, "
                        "undone_at);"));
    if (!m_db.tableExists(QStringLiteral("contact_name_key"))) {
        // Every contact of an existing file starts with its key pending.
        exec(sql(contactNameKeyTable));
        exec(QStringLiteral(
            "INSERT OR IGNORE INTO contact_name_key(contact_id, name_key) SELECT id, NULL FROM contact;"));
    }
    exec(sql(contactNameKeyTriggers));
    exec(sql(calendarEventTable));
    addColumnIfMissing(QStringLiteral("calendar_event"), QStringLiteral("attendees_json"),
                       QStringLiteral("attendees_json TEXT NOT NULL DEFAULT '[]'"));
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_calevent_start ON calendar_event(start_ms);"));

    exec(sql(meetingPrepCacheTable));
    exec(sql(cloudSyncCursorTable));
    exec(sql(syncHealthTable));
    exec(sql(engineInfoTable));
    exec(sql(syncCommandTable));
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_command_status ON sync_command(status, requested_at);"));
    exec(sql(engineSettingsTable));
    exec(sql(outboundDraftTable));
    exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_outbound_draft_status ON outbound_draft(workspace_id, status, created_at);"));
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ai_requests ") + sql(aiRequestsColumns));
    migrateAIRequestsSchemaIfNeeded();
    exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_ai_requests_status_created ON ai_requests(status, created_at);"));

    addColumns(outboundDraftAdditions);

    exec(sql(syncWorkspaceTable));
    exec(sql(syncWorkspaceSelectionTable));
    exec(sql(draftMetadataTable));
    addColumns(draftMetadataAdditions);
    exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_draft_metadata_contact ON draft_metadata(contact_id, created_at);"));

    exec(sql(audioTranscriptTable));
    addColumns(audioTranscriptAdditions);
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audio_transcript_updated ON audio_transcript(updated_at);"));
    applySearchIndexes();

    applyCallSchema();

    exec(sql(crmMutationQueueTable));
    exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_crm_mutation_pending_key "
                        "ON crm_mutation_queue(idempotency_key) WHERE status='pending';"));
    exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_crm_mutation_status ON crm_mutation_queue(workspace_id, status, created_at);"));

    migrateNameSourceIfNeeded();
    migrateCountedMessagesIfNeeded();

    // WhatsApp status broadcasts are not conversations; hidden once, keeping the time they were first hidden.
    noteResult(m_db.run(QStringLiteral("UPDATE unified_conversation SET deleted_at=? WHERE "
                                       "external_id='status@broadcast' AND deleted_at IS NULL;"),
                        { m_db.nowMs() }));
    if (transaction.isActive())
        noteResult(transaction.commit());
    if (m_firstFailure)
        return Failure { QStringLiteral("Updating the database %1 failed: %2").arg(m_db.path(), *m_firstFailure) };
    return {};
}

bool LocalDBSchema::exec(const QString& sql)
{
    return noteResult(m_db.exec(sql));
}

bool LocalDBSchema::noteResult(bool ok)
{
    if (!ok && !m_firstFailure)
        m_firstFailure = m_db.lastError().isEmpty() ? QStringLiteral("unknown error") : m_db.lastError();
    return ok;
}

void LocalDBSchema::addColumnIfMissing(const QString& table, const QString& column, const QString& definition)
{
    noteResult(m_db.addColumnIfMissing(table, column, definition));
}

void LocalDBSchema::applySearchIndexes()
{
    const SearchIndex searchIndexes[] = {
        { LocalDB::messageSearchTable, "unified_message", "body" },
        { LocalDB::transcriptSearchTable, "audio_transcript", "transcript" },
    };
    for (const SearchIndex& search : searchIndexes) {
        const QString& index = search.index;
        const QString table = sql(search.table);
        const QString column = sql(search.column);
        const bool existed = m_db.tableExists(index);
        // detail=none keeps no positions: the index finds the rows holding every trigram of the text, and LIKE then
        // decides on the text itself, which it reads in any case. A third of the size of the full index.
        if (!existed
            && !exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%3, content='%2', content_rowid='rowid', "
                                    "tokenize='trigram', detail=none, columnsize=0);")
                         .arg(index, table, column)))
            continue; // without it every write of the table would fail in the triggers below
        exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_insert AFTER INSERT ON %2 BEGIN\n"
                            "  INSERT INTO %1(rowid, %3) VALUES(new.rowid, new.%3);\n"
                            "END;\n"
                            "CREATE TRIGGER IF NOT EXISTS %1_delete AFTER DELETE ON %2 BEGIN\n"
                            "  INSERT INTO %1(%1, rowid, %3) VALUES('delete', old.rowid, old.%3);\n"
                            "END;\n"
                            "CREATE TRIGGER IF NOT EXISTS %1_update AFTER UPDATE OF %3 ON %2\n"
                            "WHEN old.%3 IS NOT new.%3 BEGIN\n"
                            "  INSERT INTO %1(%1, rowid, %3) VALUES('delete', old.rowid, old.%3);\n"
                            "  INSERT INTO %1(rowid, %3) VALUES(new.rowid, new.%3);\n"
                            "END;")
                 .arg(index, table, column));
        // A file from before the index: built from every row in one statement, inside this start's transaction.
        if (!existed
            && m_db.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM %1);").arg(table)) == QStringLiteral("1")) {
            QElapsedTimer timer;
            timer.start();
            exec(QStringLiteral("INSERT INTO %1(%1) VALUES('rebuild');").arg(index));
            qInfo().noquote() << QStringLiteral("LocalDB.applySchema: search index %1 built in %2 ms")
                                     .arg(index)
                                     .arg(timer.elapsed());
        }
    }
}

void LocalDBSchema::migrateAIRequestsSchemaIfNeeded()
{
    const QString table = QStringLiteral("ai_requests");
    const QString definition = m_db.tableSQL(table).value_or(QString());
    if (!definition.contains(QLatin1String("CHECK")) || definition.contains(QLatin1String("'processing'"))) {
        addColumnIfMissing(table, QStringLiteral("claimed_at"), QStringLiteral("claimed_at INTEGER"));
        addColumnIfMissing(table, QStringLiteral("claimed_by"), QStringLiteral("claimed_by TEXT"));
        return;
    }

    // An older table whose status check refuses 'processing': rebuilt with its rows. In one transaction, so a copy
    // that fails leaves the old table and its rows as they were instead of an empty new table.
    const QString claimedAt = m_db.columnExists(table, QStringLiteral("claimed_at")) ? QStringLiteral("claimed_at")
                                                                                     : QStringLiteral("NULL");
    const QString claimedBy = m_db.columnExists(table, QStringLiteral("claimed_by")) ? QStringLiteral("claimed_by")
                                                                                     : QStringLiteral("NULL");
    const QString script = QStringLiteral("ALTER TABLE ai_requests RENAME TO ai_requests_legacy_status;\n")
        + QStringLiteral("CREATE TABLE ai_requests ") + sql(aiRequestsColumns) + QStringLiteral("\n")
        + QStringLiteral("INSERT INTO ai_requests(id, instructions, prompt, status, response, error, created_at, "
                         "claimed_at, claimed_by, completed_at)\n")
        + QStringLiteral("SELECT id, instructions, prompt, status, response, error, created_at, ") + claimedAt
        + QStringLiteral(", ") + claimedBy + QStringLiteral(", completed_at\n")
        + QStringLiteral("FROM ai_requests_legacy_status;\n") + QStringLiteral("DROP TABLE ai_requests_legacy_status;");

    LocalDB::Transaction transaction(m_db);
    if (!noteResult(transaction.isActive() && exec(script) && transaction.commit()))
        qWarning().noquote() << "LocalDB.migrateAIRequestsSchemaIfNeeded: rebuild rolled back, old table kept";
}

void LocalDBSchema::migrateNameSourceIfNeeded()
{
    if (m_db.columnExists(QStringLiteral("contact"), QStringLiteral("name_source")))
        return;
    // Names that one of their conversations' titles explains came from messages, which may rename them again; any
    // other name came from elsewhere and is kept.
    LocalDB::Transaction transaction(m_db);
    if (!noteResult(transaction.isActive() && exec(QStringLiteral("ALTER TABLE contact ADD COLUMN name_source TEXT;"))
                    && exec(QStringLiteral(
                        "UPDATE contact SET name_source='message' WHERE id IN (\n"
                        "  SELECT c.contact_id FROM unified_conversation c JOIN contact ct ON ct.id=c.contact_id\n"
                        "  WHERE c.title=ct.display_name);"))
                    && transaction.commit()))
        qWarning().noquote() << "LocalDB.migrateNameSourceIfNeeded: rolled back";
}

void LocalDBSchema::migrateCountedMessagesIfNeeded()
{
    if (m_db.tableExists(QStringLiteral("counted_message")))
        return;
    // Every inbound message stored before the table existed was counted then. Table and rows come together, or a
    // later start would count the whole history again.
    LocalDB::Transaction transaction(m_db);
    if (!noteResult(transaction.isActive() && exec(sql(countedMessageTable))
                    && exec(QStringLiteral("INSERT INTO counted_message(message_id)\n"
                                           "SELECT id FROM unified_message WHERE direction IS NOT 'OUT' ORDER BY id;"))
                    && transaction.commit()))
        qWarning().noquote() << "LocalDB.migrateCountedMessagesIfNeeded: rolled back";
}

void LocalDBSchema::mergeDuplicateAgentsIfNeeded()
{
    if (!m_db.tableExists(QStringLiteral("work_agent"))
        || m_db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND "
                                      "name='ux_work_agent_context_key';")))
        return;
    // Before the agent key existed, registering an agent without a context twice added a second row, and such repeats
    // keep the key from being made, which leaves every later registration failing. Each repeated agent becomes its
    // first row (its id and creation time) holding the newest row's state; messages follow it to that id.
    const QString sameAgent
        = QStringLiteral("a.module=k.module AND COALESCE(a.context_id,'')=COALESCE(k.context_id,'') "
                         "AND a.name=k.name AND a.tool=k.tool");
    LocalDB::Transaction transaction(m_db);
    const bool merged = transaction.isActive()
        && exec(QStringLiteral("CREATE TEMP TABLE agent_merge AS\n"
                               "SELECT a.id AS dropped, k.id AS kept, k.rowid AS kept_row FROM work_agent a\n"
                               "JOIN work_agent k ON %1 AND k.rowid=(SELECT MIN(rowid) FROM work_agent b WHERE "
                               "b.module=a.module AND COALESCE(b.context_id,'')=COALESCE(a.context_id,'') "
                               "AND b.name=a.name AND b.tool=a.tool)\n"
                               "WHERE a.rowid<>k.rowid;")
                    .arg(sameAgent))
        && exec(QStringLiteral("UPDATE work_agent AS k SET (role, status, current_task, session_id, heartbeat_at, "
                               "updated_at) = (SELECT a.role, a.status, a.current_task, a.session_id, "
                               "a.heartbeat_at, a.updated_at FROM work_agent a WHERE %1 "
                               "ORDER BY a.updated_at DESC, a.rowid DESC LIMIT 1)\n"
                               "WHERE k.rowid IN (SELECT kept_row FROM agent_merge);")
                    .arg(sameAgent))
        && (!m_db.tableExists(QStringLiteral("work_message"))
            || exec(QStringLiteral("UPDATE work_message SET agent_id=(SELECT kept FROM agent_merge WHERE "
                                   "dropped=work_message.agent_id) WHERE agent_id IN (SELECT dropped FROM "
                                   "agent_merge);")))
        && exec(QStringLiteral("DELETE FROM work_agent WHERE id IN (SELECT dropped FROM agent_merge);"))
        && exec(QStringLiteral("DROP TABLE temp.agent_merge;"));
    if (!noteResult(merged && transaction.commit()))
        qWarning().noquote() << "LocalDB.mergeDuplicateAgentsIfNeeded: rolled back";
}

void LocalDBSchema::applyCallSchema()
{
    exec(sql(callRecordingTable));
    addColumnIfMissing(QStringLiteral("call_recording"), QStringLiteral("calendar_event_id"),
                       QStringLiteral("calendar_event_id TEXT"));
    exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_call_calendar_event ON call_recording(workspace_id, calendar_event_id);"));
    exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_call_contact_started ON call_recording(contact_id, started_at DESC);"));
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_call_conversation_started ON call_recording(conversation_id, "
                        "started_at DESC);"));
    exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_call_status ON call_recording(workspace_id, processing_status, updated_at);"));

    exec(sql(callRecordingRuleTable));

    exec(sql(callAutoRecordStateTable));
    exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_call_auto_state_event ON "
                        "call_auto_record_state(workspace_id, calendar_event_id);"));
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_call_auto_state_status ON "
                        "call_auto_record_state(workspace_id, status, updated_at);"));

    exec(sql(callTranscriptTable));
    exec(QStringLiteral(
        "CREATE UNIQUE INDEX IF NOT EXISTS ux_call_transcript_segment ON call_transcript(call_id, segment_index);"));
    exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_call_transcript_call_time ON call_transcript(call_id, start_ms);"));
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_call_transcript_text ON call_transcript(text);"));

    exec(sql(callSummaryTable));
    exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_call_summary_call ON call_summary(call_id);"));

    exec(sql(crmUpdateProposalTable));
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_crm_update_proposal_status ON "
                        "crm_update_proposal(workspace_id, status, created_at);"));
    exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS ix_crm_update_proposal_call ON crm_update_proposal(call_id, status);"));
}
