-- Work and ops tables of the shared database, written by the agent tools, the MCP worker and the application.
--
-- Runs as one script at every start after the core file, so only CREATE ... IF NOT EXISTS; columns are nullable
-- unless a statement needs otherwise, and there are no foreign keys. Times are ISO-8601 text in UTC.

-- Work: contexts and what happens in them. module is the lower-case name of the area ("gtm", "dev", ...).
CREATE TABLE IF NOT EXISTS work_context (
    id TEXT PRIMARY KEY,
    module TEXT,
    kind TEXT,
    slug TEXT,
    title TEXT,
    subtitle TEXT,
    status TEXT,
    owner TEXT,
    external_ref TEXT,
    metadata_json TEXT DEFAULT '{}',
    created_at TEXT,
    updated_at TEXT
);

CREATE TABLE IF NOT EXISTS work_item (
    id TEXT PRIMARY KEY,
    context_id TEXT,
    module TEXT,
    kind TEXT,
    title TEXT,
    status TEXT,
    priority TEXT,
    owner TEXT,
    session_id TEXT,
    source TEXT,
    summary TEXT,
    due_at TEXT,
    metadata_json TEXT DEFAULT '{}',
    created_at TEXT,
    updated_at TEXT
);

CREATE TABLE IF NOT EXISTS work_decision (
    id TEXT PRIMARY KEY,
    context_id TEXT,
    module TEXT,
    title TEXT,
    status TEXT,
    proposal TEXT,
    rationale TEXT,
    risk TEXT,
    decided_by TEXT,
    created_at TEXT,
    updated_at TEXT
);

CREATE TABLE IF NOT EXISTS work_evidence (
    id TEXT PRIMARY KEY,
    context_id TEXT,
    module TEXT,
    item_id TEXT,
    session_id TEXT,
    kind TEXT,
    title TEXT,
    source TEXT,
    uri TEXT,
    summary TEXT,
    metadata_json TEXT DEFAULT '{}',
    created_at TEXT
);

CREATE TABLE IF NOT EXISTS work_session (
    id TEXT PRIMARY KEY,
    context_id TEXT,
    module TEXT,
    purpose TEXT,
    owner TEXT,
    tool TEXT,
    status TEXT,
    pid INTEGER,
    cwd TEXT,
    endpoint TEXT,
    current_item_id TEXT,
    heartbeat_at TEXT,
    metadata_json TEXT DEFAULT '{}',
    created_at TEXT,
    updated_at TEXT
);

-- context_id stays nullable: writers without a context bind NULL.
CREATE TABLE IF NOT EXISTS work_agent (
    id TEXT PRIMARY KEY,
    context_id TEXT,
    module TEXT,
    name TEXT,
    tool TEXT,
    role TEXT,
    status TEXT,
    current_task TEXT,
    session_id TEXT,
    heartbeat_at TEXT,
    created_at TEXT,
    updated_at TEXT
);

-- confidence is read back as text.
CREATE TABLE IF NOT EXISTS work_memory (
    id TEXT PRIMARY KEY,
    context_id TEXT,
    module TEXT,
    kind TEXT,
    body TEXT,
    source TEXT,
    confidence TEXT,
    status TEXT,
    owner TEXT,
    verified_at TEXT,
    created_at TEXT,
    updated_at TEXT
);

CREATE TABLE IF NOT EXISTS work_message (
    id TEXT PRIMARY KEY,
    context_id TEXT,
    module TEXT,
    session_id TEXT,
    agent_id TEXT,
    speaker TEXT,
    role TEXT,
    kind TEXT,
    body TEXT,
    status TEXT,
    metadata_json TEXT DEFAULT '{}',
    created_at TEXT
);

-- Curated memory by scope, written by other processes; the application reads it and deletes single entries.
CREATE TABLE IF NOT EXISTS work_memory_entries (
    id TEXT PRIMARY KEY,
    scope TEXT,
    body TEXT,
    created_at TEXT
);

-- Ops relay: projects, agent terminals, their questions, updates and orders.
CREATE TABLE IF NOT EXISTS project (
    id TEXT PRIMARY KEY,
    slug TEXT,
    name TEXT,
    goal TEXT,
    status TEXT,
    priority INTEGER,
    category TEXT NOT NULL DEFAULT '',
    control_dir TEXT,
    repo_path TEXT,
    exec_host TEXT,
    created_at TEXT,
    updated_at TEXT
);

CREATE TABLE IF NOT EXISTS tab (
    id TEXT PRIMARY KEY,
    current_project_id TEXT,
    name TEXT,
    role TEXT,
    status TEXT,
    pid INTEGER,
    cwd TEXT,
    model TEXT,
    interval_sec INTEGER,
    heartbeat_at TEXT,
    current_task TEXT,
    created_at TEXT
);

CREATE TABLE IF NOT EXISTS ask (
    id TEXT PRIMARY KEY,
    project_id TEXT,
    tab_id TEXT,
    ts TEXT,
    question TEXT,
    urgency TEXT,
    status TEXT,
    answer TEXT,
    answered_by TEXT,
    answered_at TEXT
);

-- The name is an SQL keyword: always quoted.
CREATE TABLE IF NOT EXISTS "update" (
    id TEXT PRIMARY KEY,
    project_id TEXT,
    tab_id TEXT,
    ts TEXT,
    kind TEXT,
    body TEXT,
    created_at TEXT
);

CREATE TABLE IF NOT EXISTS message (
    id TEXT PRIMARY KEY,
    from_tab_id TEXT,
    to_tab_id TEXT,
    project_id TEXT,
    ts TEXT,
    body TEXT,
    status TEXT
);

-- Dev: one requirements document per project, and browser QA sessions.
CREATE TABLE IF NOT EXISTS dev_srs (
    project_id TEXT PRIMARY KEY,
    overview TEXT,
    users TEXT,
    requirements TEXT,
    modules TEXT,
    flows TEXT,
    acceptance TEXT,
    constraints TEXT,
    open_questions TEXT,
    updated_at TEXT
);

CREATE TABLE IF NOT EXISTS dev_browser_session (
    id TEXT PRIMARY KEY,
    project_id TEXT,
    title TEXT,
    url TEXT,
    engine TEXT,
    status TEXT,
    last_capture_path TEXT,
    last_error TEXT,
    created_at TEXT,
    updated_at TEXT
);

-- Upsert targets.
CREATE UNIQUE INDEX IF NOT EXISTS ux_work_context_module_slug ON work_context(module, slug);
CREATE UNIQUE INDEX IF NOT EXISTS ux_work_agent_key ON work_agent(module, context_id, name, tool);

-- Work readers filter by module and context and sort by time; context counts group by status.
CREATE INDEX IF NOT EXISTS idx_work_context_module_updated ON work_context(module, updated_at);
CREATE INDEX IF NOT EXISTS idx_work_item_module_context ON work_item(module, context_id, updated_at);
CREATE INDEX IF NOT EXISTS idx_work_item_context_status ON work_item(context_id, status);
-- Work item lists come high priority first, then newest: a module's first page and a context's both read in index
-- order, with no sort of every matching row.
CREATE INDEX IF NOT EXISTS idx_work_item_module_rank ON work_item(
    module, (CASE priority WHEN 'high' THEN 0 WHEN 'normal' THEN 1 ELSE 2 END), updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_work_item_context_rank ON work_item(
    module, context_id, (CASE priority WHEN 'high' THEN 0 WHEN 'normal' THEN 1 ELSE 2 END), updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_work_decision_status ON work_decision(status, updated_at);
CREATE INDEX IF NOT EXISTS idx_work_evidence_module_context ON work_evidence(module, context_id, created_at);
CREATE INDEX IF NOT EXISTS idx_work_evidence_created ON work_evidence(created_at);
CREATE INDEX IF NOT EXISTS idx_work_session_context_status ON work_session(context_id, status);
CREATE INDEX IF NOT EXISTS idx_work_agent_context_status ON work_agent(context_id, status);
CREATE INDEX IF NOT EXISTS idx_work_memory_module_context ON work_memory(module, context_id, updated_at);
CREATE INDEX IF NOT EXISTS idx_work_message_context_created ON work_message(context_id, created_at);
CREATE INDEX IF NOT EXISTS idx_work_message_created ON work_message(created_at);
CREATE INDEX IF NOT EXISTS idx_work_memory_entries_scope ON work_memory_entries(scope, created_at);

-- Projects are looked up by slug; updates and questions are listed per project by time.
CREATE INDEX IF NOT EXISTS idx_project_slug ON project(slug);
CREATE INDEX IF NOT EXISTS idx_ask_project_ts ON ask(project_id, ts);
CREATE INDEX IF NOT EXISTS idx_update_project_ts ON "update"(project_id, ts);
CREATE INDEX IF NOT EXISTS idx_update_created ON "update"(created_at);
CREATE INDEX IF NOT EXISTS idx_dev_browser_session_project ON dev_browser_session(project_id, updated_at);

-- The agent upsert key with a missing context counted as one value (a plain unique key lets NULL contexts repeat).
-- Last in the file: on an older file that already holds such repeats only this statement fails.
CREATE UNIQUE INDEX IF NOT EXISTS ux_work_agent_context_key ON work_agent(module, COALESCE(context_id,''), name, tool);
