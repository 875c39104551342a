#include "menubar/NowTabController.h"

#include "base/AppNotifications.h"
#include "db/CRMQueries.h"
#include "db/DigestQueries.h"
#include "db/DraftQueries.h"
#include "db/KeptWrites.h"
#include "db/LocalDB.h"
#include "db/MessageQueries.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"
#include "engines/ApprovalsStore.h"
#include "engines/DraftDispatcher.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/NowTabText.h"

namespace {
using namespace Qt::StringLiterals;
} // namespace

struct NowTabController::Read
{
    TodayDigest digest;
    QList<WorkAgentRecord> agents;
    QList<SyncHealthRow> syncRows;
    QList<InboxGlanceRow> glanceRows;
};

struct NowTabController::ThreadRead
{
    QList<UnifiedMsgRow> messages;
    QList<IdentityEntry> identities;
    QList<NoteRow> notes;
};

NowTabController::NowTabController(LocalDB* db, DraftDispatcher* dispatcher, ApprovalsStore* approvals,
                                   MenuBarPanelState& state, MenuBarAssistant assistant, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_dispatcher(dispatcher)
    , m_approvals(approvals)
    , m_state(state)
    , m_assistant(std::move(assistant))
    , m_path(db ? db->path() : QString())
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, &NowTabController::startRead);
}

void NowTabController::refresh()
{
    if (!m_coalesce.isActive())
        m_coalesce.start();
}

bool NowTabController::sessionExpired() const
{
    for (const SyncHealthRow& row : m_syncRows) {
        if (row.lastError.contains(u"401"_s) || row.lastError.contains(u"session expired"_s, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void NowTabController::startRead()
{
    if (m_path.isEmpty())
        return;
    const DayBounds day = NowTabText::dayBounds(m_state.now().isValid() ? m_state.now() : QDateTime::currentDateTime());
    readOnWorker(
        m_read, m_path,
        [day](LocalDB& reader) {
            DigestQueries digests(reader);
            WorkQueries work(reader);
            return Read { digests.todayDigest(day.startMs, day.endMs, day.startISO), work.fetchRosterAgents(agentLimit),
                          work.fetchSyncHealthRows(), digests.fetchInboxGlance(glanceLimit) };
        },
        [this](const Read& read) {
            const bool glance = read.glanceRows != m_glanceRows;
            const bool other = read.digest != m_digest || read.agents != m_agents || read.syncRows != m_syncRows;
            m_digest = read.digest;
            m_agents = read.agents;
            m_syncRows = read.syncRows;
            m_glanceRows = read.glanceRows;
            if (glance)
                emit glanceChanged();
            if (glance || other)
                emit changed();
        });
}

void NowTabController::openConversation(const QString& contactId, const std::function<void()>& openMainWindow)
{
    if (contactId.isEmpty())
        return;
    if (openMainWindow)
        openMainWindow();
    AppNotifications::post(NotificationName::openConversation, contactId);
}

void NowTabController::aiDraftReply(const InboxGlanceRow& row)
{
    if (m_draftingGlanceId)
        return;
    if (row.contactId.isEmpty()) {
        m_glanceNotice = u"No CRM contact linked to this thread yet \u2014 open it and link first."_s;
        emit glanceChanged();
        return;
    }
    if (!m_assistant.availableName || !m_assistant.availableName()) {
        m_glanceNotice = u"The on-device model or Codex CLI unavailable \u2014 enable the on-device model or install "
                         "Codex CLI."_s;
        emit glanceChanged();
        return;
    }
    if (m_path.isEmpty())
        return;
    // The thread may hold a thousand messages: read on a worker, while the row already counts as drafting so a
    // second click cannot start another draft.
    m_draftingGlanceId = row.id;
    m_glanceNotice.reset();
    emit glanceChanged();
    readOnWorker(
        this, m_path,
        [contactId = row.contactId](LocalDB& reader) {
            CRMQueries crm(reader);
            return ThreadRead { MessageQueries(reader).fetchUnifiedThread(contactId, threadLimit),
                                crm.identitiesFor(contactId), crm.fetchNotes(contactId) };
        },
        [this, row](const ThreadRead& thread) { draftFromThread(row, thread); });
}

void NowTabController::draftFromThread(const InboxGlanceRow& row, const ThreadRead& thread)
{
    const bool hasText = std::any_of(thread.messages.begin(), thread.messages.end(),
                                     [](const UnifiedMsgRow& message) { return !message.body.trimmed().isEmpty(); });
    if (!hasText) {
        finishDraft(u"No text messages in this thread to reply to."_s);
        return;
    }
    const JexDraftCRMContext context { row.contactId, row.title, { row.channel }, thread.identities, thread.notes };
    m_assistant.draftReply(context, thread.messages, draftStyle, this, [this, row](Result<JexDraftResult> result) {
        if (!result.ok()) {
            finishDraft(result.error());
            return;
        }
        if (!m_db) {
            finishDraft(u"Couldn't queue the draft for this conversation."_s);
            return;
        }
        // The draft the user waited for is kept while another program writes, and queued once the lock is free.
        m_db->kept().write(
            u"Queueing the draft"_s,
            [id = row.id, draft = result.value().draft](LocalDB& connection) {
                return DraftQueries(connection).queueDraft(id, draft, draftSource);
            },
            this, [this](const Result<void>& queued) { draftQueued(queued); });
    });
}

void NowTabController::draftQueued(const Result<void>& queued)
{
    if (!queued.logIfFailed("NowTabController.draftFromThread")) {
        finishDraft(u"Couldn't queue the draft for this conversation."_s);
        return;
    }
    if (m_dispatcher)
        m_dispatcher->refreshDrafts();
    if (m_approvals)
        m_approvals->refresh();
    finishDraft(std::nullopt);
    m_state.setTab(MenuTab::Approvals);
}

void NowTabController::finishDraft(const std::optional<QString>& notice)
{
    m_glanceNotice = notice;
    m_draftingGlanceId.reset();
    emit glanceChanged();
}
