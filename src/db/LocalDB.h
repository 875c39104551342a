#pragma once

#include "db/DbValue.h"
#include "db/Statement.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

// Row records (declared in the headers of their domain).
struct WorkspaceRow;
struct TodayDigest;
struct AttendeeBrief;
struct MeetingPrepCacheRow;
struct InboxGlanceRow;
struct CallRecordingRow;
struct CRMUpdateProposalRow;
struct ContactLinkRow;
struct ContactMatch;
struct CalendarContactMatch;
struct CallRecordingRuleRow;
struct CallAutoRecordStateRow;
struct ApprovalControlChatRow;
struct EngineInfoRow;
struct SyncStateCursorRow;
struct CloudThread;
struct CloudMessage;
struct CloudCursor;
struct CalEvent;
struct CalAttendee;
struct WorkContextRow;
struct WorkItemRecord;
struct WorkAgentRecord;
struct WorkEvidenceRecord;
struct WorkDecisionRecord;
struct SyncHealthRow;
struct MergeCandidate;
struct MergeRecord;
struct IdentityEntry;
struct ContactInfoRow;
struct NoteRow;
struct CRMDealRow;
struct CRMTaskRow;
struct DealItem;
struct ContactActivityRow;
struct MemoryEntry;
struct PendingDraft;
struct DraftProvenance;
enum class InboxFilter;
struct ContactRow;
struct ReplyTarget;
struct UnifiedMsgRow;
struct MessageHit;
struct TranscriptModel;
struct OpsProjectRow;
struct OpsTabRow;
struct OpsUpdateRow;
struct OpsAskRow;
struct WorkSessionRecord;
struct WorkMemoryRecord;
struct WorkMessageRecord;
struct WorkAgentRegistration;
struct DevSRSRow;
struct DevBrowserSessionRow;
struct CRMPipelineStageSummary;

// The application's one connection to the SQLite file it shares with the channel engines and the MCP worker, and
// the home of every named query and write on it. Used from the GUI thread, one statement at a time; another thread
// that needs the database opens its own LocalDB (WAL lets readers run beside the writer).
//
// Conventions: reads prepare, bind, step and finalize their own statement and give an empty result, silently, when
// anything fails; writes go through run() or write(), which log a failing statement with its SQL. A transaction that
// fails is rolled back; the connection is never left inside an open transaction.
class LocalDB final
{
public:
    enum class Schema {
        Apply, // the application's connection: creates and migrates its tables at open
        Skip, // a second connection of our own (a worker's reader) on a file whose schema is current
    };

    // "qorvlocal.db" in the application's data folder.
    static QString defaultPath();

    explicit LocalDB(const QString& path = defaultPath(), Schema schema = Schema::Apply);
    ~LocalDB();
    LocalDB(const LocalDB&) = delete;
    LocalDB& operator=(const LocalDB&) = delete;

    bool isOpen() const { return m_open; }
    const QString& path() const { return m_path; }

    // ---- Statement runner -----------------------------------------------------------------------------------------

    struct WriteResult
    {
        int code = 0; // the SQLite result code of the prepare or the step
        int changes = 0; // rows changed by the statement
        bool ok() const; // SQLITE_ROW or SQLITE_DONE
        bool primaryKeyConflict() const; // the row's id is taken
    };

    // Runs one statement (only the first of the text); true when it produced a row or finished. Failures are logged
    // with the library's message and the SQL.
    bool run(const QString& sql, const QList<DbValue>& values = {});
    // The same, telling the result code and how many rows changed.
    WriteResult write(const QString& sql, const QList<DbValue>& values = {});
    // The first column of the first row as text; none for no row, a NULL value or a statement that fails.
    std::optional<QString> scalar(const QString& sql, const QList<DbValue>& values = {});

    // Every row of a read, each turned into a record by `read`; empty when the statement cannot be prepared.
    template<class Read> auto select(const QString& sql, const QList<DbValue>& values, Read read) const
    {
        using Row = std::invoke_result_t<Read, const Statement&>;
        QList<Row> rows;
        Statement statement(m_db, sql);
        statement.bind(values);
        while (statement.next())
            rows.append(read(static_cast<const Statement&>(statement)));
        return rows;
    }
    // The first row only.
    template<class Read> auto selectOne(const QString& sql, const QList<DbValue>& values, Read read) const
    {
        using Row = std::invoke_result_t<Read, const Statement&>;
        Statement statement(m_db, sql);
        statement.bind(values);
        return statement.next() ? std::optional<Row>(read(static_cast<const Statement&>(statement)))
                                : std::optional<Row>();
    }

    // A table that another process or the second schema file may not have created; checked before use.
    bool tableExists(const QString& table) const;
    bool columnExists(const QString& table, const QString& column) const;
    std::optional<QString> tableSQL(const QString& table) const;
    void addColumnIfMissing(const QString& table, const QString& column, const QString& definition);

    // One BEGIN IMMEDIATE ... COMMIT (a savepoint when one is already open). Rolled back unless committed, so an
    // early return or a failed statement never leaves the connection inside a transaction.
    class Transaction final
    {
    public:
        explicit Transaction(LocalDB& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        bool isActive() const { return m_active; }
        // Commits (releases the savepoint); on failure everything is rolled back and false returned.
        bool commit();
        void rollback();

    private:
        LocalDB& m_db;
        QString m_savepoint; // empty for the outermost transaction
        bool m_active = false;
    };

    // ---- Time, ids and small helpers ------------------------------------------------------------------------------

    // Now in whole milliseconds since the epoch; tests may replace the clock.
    qint64 nowMs() const;
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // A uniformly random integer from 1000 through 9999; tests may replace the source.
    int randomSuffix() const;
    void setRandomSuffix(std::function<int()> random) { m_random = std::move(random); }
    // Inserts a row whose id is `prefix` + now + ":" + a random suffix, drawing again (same format) when the id is
    // taken. Gives the id that was stored, or none when the insert failed for another reason.
    std::optional<QString> insertWithFreshId(const QString& prefix,
                                             const std::function<WriteResult(const QString& id)>& insert);

    // A list of texts as compact JSON array text; "[]" when empty.
    static QString jsonString(const QStringList& values);
    // Local midnight of today in milliseconds since the epoch.
    static qint64 startOfTodayMs();
    // The list without values that differ only in letter case; the first spelling and order are kept.
    static QStringList orderedUnique(const QStringList& values);

    // ---- Schema and migrations ------------------------------------------------------------------------------------

    // Runs the two schema files, then creates and migrates the tables the application owns; safe to repeat.
    void applySchema();
    // The text of a schema file shipped with the application; with PAVONET_SCHEMA_DIR set to a folder, a file
    // missing from the resources is read from there instead (a developer's working copy).
    static std::optional<QString> schemaSQL(const QString& name);

private:
    void migrateAIRequestsSchemaIfNeeded();
    void applyCallSchema();

public:
    // ---- Active workspace -----------------------------------------------------------------------------------------

    // Preference keys of the active workspace and of the one-time notice of a repaired choice.
    static inline const QString activeWorkspaceIdKey = QStringLiteral("qorv.activeWorkspaceId");
    static inline const QString workspaceSelectionNoticeKey = QStringLiteral("qorv.workspaceSelectionNotice");

    // The workspace that scopes nearly every operation; never empty. With repair, a selection without
    // conversations moves to the workspace that has the most, leaving a one-time notice. The answer is cached while
    // the workspace has live conversations, until the selection is persisted or "qorv.activeWorkspaceChanged" is
    // posted.
    QString activeWorkspaceId(bool repairIfNeeded = true);
    // The notice of a repaired choice, once: it is removed as it is read.
    static std::optional<QString> consumeWorkspaceSelectionNotice();

    // The web workspaces known locally, by organisation name, the default first, then by workspace name.
    QList<WorkspaceRow> fetchWorkspaceRows() const;
    // Stores the directory in one transaction and makes the current, the preferred, the default or the first of its
    // workspaces active (moving rows still marked 'local' into it). Gives the active workspace id.
    QString storeWorkspaceRows(const QList<WorkspaceRow>& rows, const std::optional<QString>& preferredWorkspaceId);
    // The user's choice of workspace (blank means "local"), with the same move of 'local' rows. Gives the active id,
    // which the repair may still move to a workspace with conversations.
    QString selectWorkspace(const QString& workspaceId, const std::optional<QString>& orgId);

private:
    struct WorkspaceChoice
    {
        QString workspaceId;
        std::optional<QString> orgId;
        QString name;
    };

    // Writes the selection row and the preference and, when the id changed, posts "qorv.activeWorkspaceChanged"
    // (queued). All in one transaction with the move of legacy rows; false, with nothing changed, on any failure.
    bool persistActiveWorkspace(const QString& workspaceId, std::optional<QString> orgId, bool migrateLegacyRows);
    // Must run inside an open transaction; false as soon as a statement fails.
    bool migrateLegacyLocalRowsInOpenTransaction(const QString& workspaceId);
    std::optional<WorkspaceChoice> workspaceWithDataWhenSelectedIsEmpty(const QString& selected);
    bool workspaceHasLiveConversations(const QString& workspaceId);
    std::optional<WorkspaceChoice> busiestOtherWorkspace(const QString& selected) const;

    std::optional<QString> m_cachedWorkspaceId;
    // The id this object last posted or handed out; a notification goes out only when the active id differs.
    std::optional<QString> m_lastWorkspaceId;
    // Drops the cache when any connection of this process posts a change of workspace.
    std::unique_ptr<QObject> m_workspaceWatch;

public:
    // ---- Outbound drafts and handoff queues ------------------------------------------------------------------------

    struct AIRequest;

    // A "pending" draft answering a live conversation; false when the conversation is missing or deleted, or when
    // the row could not be stored.
    bool queueDraft(const QString& conversationId, const QString& text, const QString& source);
    // The user's and the deliverer's moves: to "approved" or "rejected" from "pending" or "failed", to "sending" from
    // "approved" or "pending". True when the draft was in a status it may leave that way; no other move is made here.
    bool markDraft(const QString& id, const QString& status);
    // "sending" back to "approved" when the command could not be handed to the engine. Kept apart from markDraft so
    // that a late approval can never pull back a draft that is being sent.
    bool requeueDraft(const QString& id);
    // Only while "pending" or "failed"; true when the body changed.
    bool updateDraftBody(const QString& id, const QString& body);
    // The engine's acknowledgement, "sent" or "placed", of a draft in "sending", or of one already failed as
    // unacknowledged (the late acknowledgement still lands).
    bool markDraftCompleted(const QString& id, const QString& status, const std::optional<QString>& providerMsgId);
    // From "pending", "sending" or "failed".
    bool markDraftFailed(const QString& id, const QString& error);
    // Fails every draft left in "sending" since before now - olderThanMs, whatever its workspace.
    void failStaleSendingDrafts(qint64 olderThanMs);
    // Drafts of the active workspace in the given statuses: "failed" first, then "pending", "sending" and the rest,
    // oldest first within each.
    QList<PendingDraft> fetchDrafts(const QStringList& statuses, int limit);

    // The claim owner of this process's assistant-request watcher. Its own claims are never re-queued as stale, so a
    // slow answer is not asked for twice.
    static QString aiRequestClaimOwner();
    // Unclaimed requests older than the age fail; claims of other (ended) processes older than the age are released.
    void failStaleAIRequests(qint64 olderThanMs);
    // Pending requests of every workspace, oldest first.
    QList<AIRequest> fetchPendingAIRequests(int limit);
    // Records where an assistant draft came from; false when the row could not be stored.
    bool storeDraftMetadata(const QString& contactId, const std::optional<QString>& conversationId,
                            const DraftProvenance& result);
    // Queues a web pull for the MCP worker; the command id, or none when it could not be queued.
    std::optional<QString> queueWebPullSync(const QString& source);

    // ---- Inbox contacts and conversations -------------------------------------------------------------------------

    // "ct:" + channel + ":" + handle, after upserting that contact and its identity in the active workspace.
    QString ensureContactId(const QString& channel, const QString& handle, const std::optional<QString>& title);

    // One row per contact of the active workspace with a live conversation that the filter and account (none: every
    // account) count, newest first.
    QList<ContactRow> fetchContacts(InboxFilter filter, const std::optional<QString>& account, int limit);
    // Unread messages of the live, unarchived conversations of the active workspace (muted ones included).
    int totalUnread();
    // Mute, archive and unread act on every conversation of the contact, whatever its workspace or state.
    void markRead(const QString& contactId);
    void markAllRead();
    bool isMuted(const QString& contactId);
    void setMuted(const QString& contactId, bool muted);
    void archiveContact(const QString& contactId);
    void unarchiveContact(const QString& contactId);
    // "wa:" + account + ":" + external id, created or raised to the top and linked to the contact of its handle.
    QString ensureConversation(const QString& channel, const QString& account, const QString& externalId,
                               const std::optional<QString>& title);
    // The newest conversation time of a channel in the active workspace; 0 when none.
    qint64 newestConversationTimestamp(const QString& channel);
    // The contact's most recent live conversation on the channel.
    std::optional<ReplyTarget> replyTarget(const QString& contactId, const QString& platform);
    // The primary contact at the end of the contact's chain of active merges (at most ten links).
    QString effectiveContactId(const QString& contactId);
    QString displayName(const QString& contactId);
    // Stores a name trimmed of spaces and tabs and queues it for the web workspace; a blank name is ignored.
    void setContactName(const QString& contactId, const QString& name);
    void setContactAvatar(const QString& contactId, const QString& path);

    // ---- Messages -------------------------------------------------------------------------------------------------

    // The newest `limit` live messages of all the contact's conversations, shown oldest first.
    QList<UnifiedMsgRow> fetchUnifiedThread(const QString& contactId, int limit);
    // Live messages of live conversations whose body or voice-note transcript contains the query (a LIKE pattern:
    // "%" and "_" keep their meaning), newest first.
    QList<MessageHit> searchMessages(const QString& query, int limit);
    // An empty emoji clears the reaction.
    void setReaction(const QString& messageId, const QString& emoji);
    // Every message row the engine reported under that provider id.
    void setReactionByProviderMsgId(const QString& providerMsgId, const QString& emoji);
    // The path is always replaced; an absent media type keeps the stored one.
    void updateMessageMedia(const QString& providerMsgId, const std::optional<QString>& mediaType,
                            const QString& mediaPath);
    // Hides the message here only; nothing is sent to the channel.
    void deleteMessageLocal(const QString& messageId);
    // One transcript per message: a second one replaces text and model, and keeps the stored audio path when
    // none is given.
    void storeAudioTranscript(const QString& messageId, const std::optional<QString>& audioPath,
                              const QString& transcript, const TranscriptModel& model);

    // ---- Ingestion ------------------------------------------------------------------------------------------------

    // Statements kept prepared through a burst of engine events: each text is parsed on its first use and reused
    // until this object goes. A history import runs the same few statements thousands of times, and parsing them
    // anew each time costs more than the writes. Runs like write() and scalar() and logs like run(); on the thread
    // of its connection only.
    class PreparedStatements final
    {
    public:
        explicit PreparedStatements(LocalDB& db);
        ~PreparedStatements();
        PreparedStatements(const PreparedStatements&) = delete;
        PreparedStatements& operator=(const PreparedStatements&) = delete;

        WriteResult write(const QString& sql, const QList<DbValue>& values);
        std::optional<QString> scalar(const QString& sql, const QList<DbValue>& values);

    private:
        struct Cache;
        LocalDB& m_db;
        std::unique_ptr<Cache> m_cache;
    };

    // ---- Work records and sync health -----------------------------------------------------------------------------

    // Readers of the work tables; a missing table gives an empty list. The module is compared in lower case.
    QList<WorkContextRow> fetchWorkContexts(const QString& module, int limit);
    QList<WorkItemRecord> fetchWorkItems(const QString& module, const std::optional<QString>& contextId, int limit);
    QList<WorkAgentRecord> fetchWorkAgents(const QString& module, const std::optional<QString>& contextId, int limit);
    QList<WorkEvidenceRecord> fetchWorkEvidence(const QString& module, const std::optional<QString>& contextId,
                                                int limit);
    // Agents of every module, live ones first.
    QList<WorkAgentRecord> fetchRosterAgents(int limit);
    // Decisions still "proposed", riskiest first.
    QList<WorkDecisionRecord> fetchPendingWorkDecisions(int limit);
    // Decides a proposed decision and stamps its context; true only when a proposed decision changed.
    bool updateWorkDecisionStatus(const QString& id, const QString& status, const QString& decidedBy);
    QList<SyncHealthRow> fetchSyncHealthRows();

    // ---- Contact merges -------------------------------------------------------------------------------------------

    // Pairs of contacts with conversations that share an e-mail, a phone or a name; at most `limit`.
    QList<MergeCandidate> suggestedMerges(int limit);
    // The active merges into `primary`, newest first.
    QList<MergeRecord> activeMerges(const QString& primary);
    // Moves the live conversations of `merged` to `primary` and records the merge, all or nothing; gives the merge
    // id, or none when nothing was merged.
    std::optional<QString> mergeContacts(const QString& primary, const QString& merged, const QString& signal);
    // Moves the conversations of an active merge back and marks it undone.
    void unmergeContacts(const QString& mergeId);

    // ---- Contact profile and identities ---------------------------------------------------------------------------

    // The identities of the contact's effective contact, then those of the contacts merged directly into it.
    QList<IdentityEntry> identitiesFor(const QString& contactId);
    ContactInfoRow fetchContactInfo(const QString& contactId);

    // ---- Notes, deals and tasks -----------------------------------------------------------------------------------

    // Queues one pending CRM change for the web workspace; a second change with the same key while the first is
    // pending replaces its payload. False when the row could not be written.
    bool recordCRMMutation(const QString& entityType, const QString& entityId, const QString& action,
                           const QString& origin, const QJsonObject& payload);
    // True when the note was stored (its change is queued only then).
    bool addNote(const QString& contactId, const QString& body);
    // A task without contact (from a call); true when it was stored.
    bool insertCRMTask(const QString& title, const QString& due, const QString& priority, const QString& status);
    // Every live note of the contact in the file, newest first.
    QList<NoteRow> fetchNotes(const QString& contactId);
    // The contact's deals in the active workspace, most recently updated first.
    QList<CRMDealRow> fetchContactDeals(const QString& contactId, int limit);
    // False for a blank name or a failed insert; the change is queued only when the deal was stored.
    bool insertCRMDeal(const QString& contactId, const QString& name, const QString& stage, const QString& value);
    // The contact's tasks in the active workspace, most recently updated first; finished ones only with `includeDone`.
    QList<CRMTaskRow> fetchContactTasks(const QString& contactId, bool includeDone, int limit);
    // A task of a contact, "To do"; false for a blank title or a failed insert.
    bool insertCRMTask(const QString& contactId, const QString& title);
    // Marks a live task "Done"; true (and queued) only when such a task changed.
    bool completeCRMTask(const QString& id);
    // Every live deal of the active workspace, most recently updated first.
    QList<DealItem> fetchCRMDeals();

    // ---- Contact activity and memory ------------------------------------------------------------------------------

    // The contact's messages, notes and call recordings of every workspace, newest first, at most `limit` in all.
    QList<ContactActivityRow> fetchContactActivity(const QString& contactId, int limit);
    // The curated memory of one scope, oldest first; empty when the table is missing.
    QList<MemoryEntry> fetchMemoryEntries(const QString& scope);
    // The business, owner and (when given) contact memory as one prompt block read in one snapshot of the file;
    // empty text when there is none. A non-empty block begins with two line breaks.
    QString memorySnapshot(const std::optional<QString>& contactId);

    // ---- Today digest and meeting brief ---------------------------------------------------------------------------

    // Counts for the local day [dayStartMs, dayEndMs); dayStartISO compares as text with the work tables' times.
    // Missing work tables count as nothing. Not scoped to a workspace.
    TodayDigest todayDigest(qint64 dayStartMs, qint64 dayEndMs, const QString& dayStartISO);
    // The contact behind an attendee's e-mail or name and the deal of the e-mail's company; none when neither.
    std::optional<AttendeeBrief> meetingBrief(const QString& email, const QString& name);
    std::optional<MeetingPrepCacheRow> fetchMeetingPrepCache(const QString& eventId);
    // Live, unarchived, unmuted conversations: unread first, then newest.
    QList<InboxGlanceRow> fetchInboxGlance(int limit);

    // ---- Call recordings and summaries ----------------------------------------------------------------------------

    // Newest first, with each call's summary.
    QList<CallRecordingRow> recentCallRecordings(int limit);
    void updateCallProcessing(const QString& id, const QString& status, const std::optional<QString>& error);
    // Inserts or replaces the call's one summary ("csum:" + call id), keeping its first creation time.
    void storeCallSummary(const QString& callId, const QString& summary, const QString& model,
                          const QStringList& warnings);
    // The call's transcript segments in order, joined with line breaks.
    QString transcriptText(const QString& callId);
    // The contact the recording is linked to, or empty text.
    QString callLinkedContactId(const QString& callId);

    // ---- CRM update proposals -------------------------------------------------------------------------------------

    // Creates the call's note and follow-up task proposals, or refreshes those still pending.
    void createCRMProposalsForCall(const QString& callId, const QString& title, const QString& summary,
                                   const QString& transcript);
    // Newest first; every status when `status` is empty.
    QList<CRMUpdateProposalRow> fetchCRMUpdateProposals(const QString& status, int limit);
    std::optional<CRMUpdateProposalRow> crmProposal(const QString& id);
    // Links a pending proposal (and, when it came from a call, the recording and every pending proposal of that
    // call) to a live contact; true when the link was written.
    bool linkCRMUpdateProposal(const QString& id, const QString& contactId);
    // Writes the note or task of a pending proposal and marks it applied, both or neither; on failure the proposal
    // stays pending with the reason in its error.
    bool applyCRMUpdateProposal(const QString& id);
    // True when a pending proposal was marked rejected.
    bool rejectCRMUpdateProposal(const QString& id);
    QList<ContactLinkRow> searchContactLinks(const QString& query, int limit);
    bool contactExists(const QString& id);
    // Scores the workspace's named contacts by the share of their name's words found in title + text.
    ContactMatch bestContactMatch(const QString& title, const QString& text);
    static QString callNoteBody(const QString& title, const QString& summary, const QString& transcript);
    static QString followUpTitle(const QString& summary, const QString& fallback);

    // ---- Calendar mirror and commands -----------------------------------------------------------------------------

    struct CalCommand; // db/CalendarRows.h

    // Makes the events the whole mirror of the active workspace in one transaction; false (and the old mirror kept)
    // when any write fails.
    bool replaceCalendarEvents(const QList<CalEvent>& events);
    // Mirrored events that ended at most an hour ago, earliest start first.
    QList<CalEvent> fetchMirroredCalendarEvents(int limit);
    // The oldest pending calendar commands.
    QList<CalCommand> fetchPendingCalendarCommands(int limit);
    // Attendees as a compact JSON array of {"currentUser","email","name"} objects. A template only so that a bare
    // {} still means the list of texts.
    template<std::same_as<CalAttendee> Attendee> static QString jsonString(const QList<Attendee>& attendees);

    // ---- Contact resolution and matching ---------------------------------------------------------------------

    // The contact behind a meeting: first an attendee's e-mail address known from an identity (the user's own is
    // never used), then the attendees' names and the title scored against the contacts' names (at least 0.75).
    CalendarContactMatch calendarContactMatch(const CalEvent& event);

    // ---- Call rules, auto-record state and transcripts -------------------------------------------------------

    // The active workspace's calendar rule, created disabled on first read. Each workspace has its own row; the
    // first one created keeps the id "calendar-default", later ones get "calendar-default:" ids, so a writer changes
    // the rule by the id read here. When no row can be read the rule comes back disabled: nothing records a call
    // unless the user turned it on.
    CallRecordingRuleRow fetchCallRecordingRule();
    // What the auto-recorder did for the event in the active workspace; none when nothing yet.
    std::optional<CallAutoRecordStateRow> callAutoRecordState(const QString& eventId);

private:
    void ensureDefaultCallRecordingRule(const QString& workspaceId);

public:
    // ---- CRM mutation queue and approvals control chat -------------------------------------------------------

    // The engine setting that names the chat in which approvals can be given.
    static inline const QString approvalsControlChatKey = QStringLiteral("approvals.control_chat_id");

    // Conversations of the active workspace that can serve as the approvals chat, newest first, each under its
    // contact's name, else its title, else its chat id, through the WhatsApp name rules.
    QList<ApprovalControlChatRow> fetchApprovalControlChats(int limit);
    // Stores the chosen conversation id (trimmed; empty clears the choice) for the engines; false when not stored.
    bool setApprovalsControlChatId(const QString& id);

    // ---- Draft list, engine and sync status ------------------------------------------------------------------

    // The engines' self-reported version; none when they never wrote it.
    std::optional<EngineInfoRow> fetchEngineInfo();
    // Another process's sync cursor of one table; none when that process never ran here.
    std::optional<SyncStateCursorRow> fetchSyncStateCursor(const QString& tableName);
    // WhatsApp conversations of the active workspace with activity after their last upload, newest first.
    QList<CloudThread> cloudThreadsToSync(int limit);
    // The conversation's live messages after `sinceMs`, oldest first, so an upload can resume where it stopped.
    QList<CloudMessage> cloudMessagesToSync(const QString& conversationId, qint64 sinceMs, int limit);
    CloudCursor cloudCursor(const QString& conversationId);

    // ---- Ops relay projects, tabs and updates ----------------------------------------------------------------

    // Every project with its tabs by liveness, open asks and newest update: lowest priority number (none counts as
    // 3) first, then the most recently updated. Empty when any relay table is missing.
    QList<OpsProjectRow> fetchOpsProjects();
    // The tabs of one project, or of every project when none is given, newest first; liveness as of the read.
    QList<OpsTabRow> fetchOpsTabs(const std::optional<QString>& projectId);
    // The newest updates of one project, or of all, at most `limit`; updates of a missing project are left out.
    QList<OpsUpdateRow> fetchOpsUpdates(const std::optional<QString>& projectId, int limit);
    // Edits the project with that id, else the one with that slug, else creates it ("pj:" + UUID unless an id is
    // given), then rewrites PROJECT.md in its control folder keeping the log section. Gives the project's id; none
    // for a blank slug or name, or when the row could not be written. A control folder is only derived from a slug
    // that names one folder.
    std::optional<QString> upsertOpsProject(const std::optional<QString>& id, const QString& slug, const QString& name,
                                            const QString& goal, const QString& status, int priority,
                                            const QString& category, const QString& controlDir, const QString& repoPath,
                                            const QString& execHost);

private:
    struct OpsTabLiveness
    {
        std::optional<qint64> staleSec;
        bool isLive = false;
    };

    std::optional<QString> resolveOpsProjectId(const std::optional<QString>& slug);
    // Live while the heartbeat is at most 2 x max(interval, 30) seconds old; a heartbeat in the future is live.
    OpsTabLiveness opsTabLiveness(const QString& heartbeat, int intervalSec) const;
    // Now as the ops and work tables hold times: ISO-8601 in UTC, whole seconds, trailing Z.
    QString isoNow() const;
    // Brings the project forward in lists ordered by their last change; its result does not matter.
    void touchOpsProject(const QString& projectId, const QString& at);

public:
    // ---- Ops asks and orders ---------------------------------------------------------------------------------

    // Open asks first, by urgency ("high", "normal", the rest), newest first; answered ones only when asked for.
    QList<OpsAskRow> fetchOpsAsks(const std::optional<QString>& projectId, bool includeAnswered, int limit);
    // An open ask about the project given by id, else by slug (none when neither names one); the stored row, or
    // none for a blank question or a failed insert.
    std::optional<OpsAskRow> createOpsAsk(const std::optional<QString>& projectId, const std::optional<QString>& tabId,
                                          const QString& projectSlug, const QString& question, const QString& urgency);
    // Answers the ask (an earlier answer is replaced); the stored row, or none for a blank id or answer, an unknown
    // ask or a failed update.
    std::optional<OpsAskRow> answerOpsAsk(const QString& askId, const QString& answer, const QString& answeredBy);
    // Queues a pending order for a tab; the order's id, or none for a blank body or a failed insert.
    std::optional<QString> createOpsOrder(const std::optional<QString>& projectId,
                                          const std::optional<QString>& targetTabId, const QString& body,
                                          const std::optional<QString>& fromTabId);

private:
    std::optional<OpsAskRow> fetchOpsAsk(const QString& id);

public:
    // ---- Work tables -----------------------------------------------------------------------------------------

    // Readers of one module (compared in lower case) and, when given, one context. fetchWorkAgents and
    // fetchWorkEvidence above have the same shape.
    QList<WorkSessionRecord> fetchWorkSessions(const QString& module, const std::optional<QString>& contextId,
                                               int limit);
    // Riskiest first ("money", "credential", "external", "high", the rest), then the most recently updated.
    QList<WorkDecisionRecord> fetchWorkDecisions(const QString& module, const std::optional<QString>& contextId,
                                                 int limit);
    // "proposed" first, then "approved", then the rest, each most recently updated first.
    QList<WorkMemoryRecord> fetchWorkMemory(const QString& module, const std::optional<QString>& contextId, int limit);
    // The newest `limit` chat messages, shown oldest first.
    QList<WorkMessageRecord> fetchWorkMessages(const QString& module, const std::optional<QString>& contextId,
                                               int limit);
    // Stamps the context's last change; nothing when no context is given.
    void touchWorkContext(const std::optional<QString>& contextId, const QString& at);
    // Appends a "posted" chat message with a trimmed body; the stored record, or none for a blank body or a failed
    // insert. The context is not touched.
    std::optional<WorkMessageRecord> insertWorkMessage(const QString& module, const std::optional<QString>& contextId,
                                                       const QString& speaker, const QString& role, const QString& kind,
                                                       const QString& body);
    // Stores the trimmed status and stamps the owning context; true only when a row changed.
    bool updateWorkItemStatus(const QString& id, const QString& status);
    // The same; the entry counts as verified now exactly while its status is "approved".
    bool updateWorkMemoryStatus(const QString& id, const QString& status, const QString& owner);
    // Registers the agent, or refreshes the row of the same module, context (none is one value), name and tool,
    // which keeps its id and creation time. Gives the row's id; none when the table is missing or the write failed.
    std::optional<QString> upsertWorkAgent(const WorkAgentRegistration& agent);

    // ---- Dev requirements documents and browser sessions -----------------------------------------------------

    std::optional<DevSRSRow> fetchDevSRS(const QString& projectId);
    // Writes the default document for a project that has none; an existing document is never touched.
    void seedDevSRS(const OpsProjectRow& project);
    // The project's sessions, most recently updated first.
    QList<DevBrowserSessionRow> fetchDevBrowserSessions(const QString& projectId, int limit);

    // ---- CRM pipeline summaries ------------------------------------------------------------------------------

    // The active workspace's deals by trimmed stage ("Unstaged" when blank): the usual stages in pipeline order,
    // then any others alphabetically, each with its deal count and the sum of its free-text values.
    QList<CRMPipelineStageSummary> fetchCRMPipelineStageSummaries();

    // ---- Operations for the thread, assistant, speech and calendar screens -----------------------------------

    // ---- Operations for the web, settings, tray, hub and console screens -------------------------------------

private:
    // Runs one or more statements without values; a failure is logged ("LocalDB exec error: ...").
    bool exec(const QString& sql);

    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_open = false;
    int m_transactionDepth = 0;
    std::function<qint64()> m_clock;
    std::function<int()> m_random;
};
