-- Core tables of the shared database: conversations, messages, contacts and the CRM.
--
-- This file runs as one script at every start, and the engines and the MCP worker write the same tables, so:
-- - only CREATE ... IF NOT EXISTS: a statement that fails stops the rest of the file;
-- - columns are nullable unless a statement needs otherwise: other writers insert with statements of their own;
-- - counters and times that statements compute with are NOT NULL DEFAULT 0 (MAX() or "+ 1" over NULL gives NULL);
-- - no foreign keys among these tables: they are enforced, ingestion goes on after a failed conversation upsert, and
--   switching workspaces renames ids;
-- - the tables the application creates in code (drafts, queues, call tables, ...) are not declared here, so that
--   their own definitions and index names apply.
-- Times are INTEGER milliseconds since the Unix epoch.

-- One chat of one account on one channel. Parent of call_recording.conversation_id.
CREATE TABLE IF NOT EXISTS unified_conversation (
    id TEXT PRIMARY KEY,
    workspace_id TEXT DEFAULT 'local',
    channel TEXT,
    account_id TEXT,
    external_id TEXT,
    title TEXT,
    last_ts INTEGER NOT NULL DEFAULT 0,
    unread INTEGER NOT NULL DEFAULT 0,
    contact_id TEXT,
    archived_at INTEGER,
    muted INTEGER NOT NULL DEFAULT 0,
    deleted_at INTEGER,
    updated_at INTEGER
);

-- One message of a conversation.
CREATE TABLE IF NOT EXISTS unified_message (
    id TEXT PRIMARY KEY,
    workspace_id TEXT DEFAULT 'local',
    conversation_id TEXT,
    direction TEXT,
    body TEXT,
    sender TEXT,
    ts INTEGER,
    provider_msg_id TEXT,
    media_type TEXT,
    media_path TEXT,
    source TEXT,
    status INTEGER,
    reaction TEXT,
    reactions TEXT,
    attachments TEXT,
    deleted_at INTEGER,
    updated_at INTEGER
);

-- One person or group. Parent of call_recording.contact_id and crm_update_proposal.contact_id.
CREATE TABLE IF NOT EXISTS contact (
    id TEXT PRIMARY KEY,
    workspace_id TEXT DEFAULT 'local',
    display_name TEXT,
    avatar_path TEXT,
    updated_at INTEGER,
    deleted_at INTEGER
);

-- One handle of a contact on one channel; id "id:" + channel + ":" + handle.
CREATE TABLE IF NOT EXISTS contact_identity (
    id TEXT PRIMARY KEY,
    workspace_id TEXT DEFAULT 'local',
    contact_id TEXT,
    channel TEXT,
    handle TEXT,
    email TEXT,
    phone TEXT,
    updated_at INTEGER,
    deleted_at INTEGER
);

CREATE TABLE IF NOT EXISTS contact_note (
    id TEXT PRIMARY KEY,
    workspace_id TEXT DEFAULT 'local',
    contact_id TEXT,
    body TEXT,
    ts INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER
);

-- The application's deals; `value` and `close_date` are free text.
CREATE TABLE IF NOT EXISTS crm_deal (
    id TEXT PRIMARY KEY,
    workspace_id TEXT DEFAULT 'local',
    contact_id TEXT,
    name TEXT,
    company TEXT,
    stage TEXT,
    value TEXT,
    close_date TEXT,
    updated_at INTEGER,
    deleted_at INTEGER
);

CREATE TABLE IF NOT EXISTS crm_task (
    id TEXT PRIMARY KEY,
    workspace_id TEXT DEFAULT 'local',
    contact_id TEXT,
    title TEXT,
    due TEXT,
    priority TEXT,
    status TEXT,
    updated_at INTEGER,
    deleted_at INTEGER
);

-- CRM tables of the web workspace's model. deal is the parent of crm_update_proposal.deal_id.
CREATE TABLE IF NOT EXISTS deal (
    id TEXT PRIMARY KEY,
    workspace_id TEXT DEFAULT 'local',
    contact_id TEXT,
    title TEXT,
    updated_at INTEGER,
    deleted_at INTEGER
);

CREATE TABLE IF NOT EXISTS company (
    id TEXT PRIMARY KEY,
    workspace_id TEXT DEFAULT 'local',
    name TEXT,
    updated_at INTEGER,
    deleted_at INTEGER
);

CREATE TABLE IF NOT EXISTS pipeline (
    id TEXT PRIMARY KEY,
    workspace_id TEXT DEFAULT 'local',
    name TEXT,
    updated_at INTEGER
);

CREATE TABLE IF NOT EXISTS contact_tag (
    id TEXT PRIMARY KEY,
    workspace_id TEXT DEFAULT 'local',
    contact_id TEXT,
    tag TEXT,
    updated_at INTEGER
);

-- Calendar writes requested by other processes; the application carries them out and records the outcome.
CREATE TABLE IF NOT EXISTS calendar_command (
    id TEXT PRIMARY KEY,
    workspace_id TEXT DEFAULT 'local',
    title TEXT,
    start_ms INTEGER,
    end_ms INTEGER,
    notes TEXT,
    location TEXT,
    calendar TEXT,
    status TEXT DEFAULT 'pending',
    event_id TEXT,
    error TEXT,
    created_at INTEGER,
    updated_at INTEGER
);

-- Pull and push positions of the web sync, written by other processes.
CREATE TABLE IF NOT EXISTS _sync_state (
    table_name TEXT PRIMARY KEY,
    last_pulled INTEGER,
    last_pushed INTEGER
);

CREATE INDEX IF NOT EXISTS idx_unified_conversation_channel_ts ON unified_conversation(workspace_id, channel, last_ts);

-- Threads and snippets read a conversation's messages by time; engines update messages by their channel id.
CREATE INDEX IF NOT EXISTS idx_unified_message_conversation_ts ON unified_message(conversation_id, ts);
CREATE INDEX IF NOT EXISTS idx_unified_message_provider ON unified_message(provider_msg_id);
-- Searches walk the messages newest first and stop once they have enough hits.
CREATE INDEX IF NOT EXISTS idx_unified_message_ts ON unified_message(ts);

CREATE INDEX IF NOT EXISTS idx_contact_workspace_updated ON contact(workspace_id, deleted_at, updated_at);
CREATE INDEX IF NOT EXISTS idx_contact_display_name_lower ON contact(lower(display_name));
CREATE INDEX IF NOT EXISTS idx_contact_identity_contact ON contact_identity(contact_id);
CREATE INDEX IF NOT EXISTS idx_contact_note_contact_ts ON contact_note(contact_id, ts);
CREATE INDEX IF NOT EXISTS idx_crm_deal_workspace_updated ON crm_deal(workspace_id, deleted_at, updated_at);
CREATE INDEX IF NOT EXISTS idx_deal_contact ON deal(contact_id);
CREATE INDEX IF NOT EXISTS idx_calendar_command_status ON calendar_command(workspace_id, status, created_at);

-- Indexes over columns that older files lack (archived_at, muted, email, phone) are created by the application after
-- it has added those columns.
