#include "menubar/MeetingPrepController.h"

#include "db/CRMQueries.h"
#include "db/DigestQueries.h"
#include "db/KeptWrites.h"
#include "db/LocalDB.h"
#include "db/MeetingPrepQueries.h"
#include "db/WorkerDbRead.h"
#include "engines/ApprovalsStore.h"
#include "menubar/CalendarTabController.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/NowTabText.h"

#include <QStringList>

namespace {
using namespace Qt::StringLiterals;

struct LoadResult
{
    QList<AttendeeBrief> briefs;
    std::optional<MeetingPrepCacheRow> cached;
};

MeetingPrepController::FactsLookup databaseLookup(LocalDB& db)
{
    return [&db](const CalAttendee& attendee) {
        MeetingPrepController::AttendeeFacts facts;
        facts.brief = DigestQueries(db).meetingBrief(attendee.email, attendee.name);
        if (facts.brief)
            facts.memory = CRMQueries(db).memorySnapshot(facts.brief->contactId);
        return facts;
    };
}

QString nowISO()
{
    return QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
}
} // namespace

MeetingPrepController::MeetingPrepController(LocalDB* db, ApprovalsStore* approvals, MenuBarPanelState& state,
                                             MenuBarAssistant assistant, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_path(db ? db->path() : QString())
    , m_approvals(approvals)
    , m_state(state)
    , m_assistant(std::move(assistant))
{
}

void MeetingPrepController::prepare(const CalEvent& event, bool regenerate)
{
    if (m_state.preparingMeetingId())
        return;
    m_state.setPreparingMeetingId(event.id);
    m_state.setMeetingPrepNotice(std::nullopt);
    run(event, regenerate);
}

void MeetingPrepController::run(const CalEvent& event, bool regenerate)
{
    if (m_path.isEmpty()) {
        m_state.setMeetingPrepNotice(u"Could not cache this meeting brief."_s);
        m_state.setPreparingMeetingId(std::nullopt);
        return;
    }
    // The packet reads two rows per attendee, and an event may list many: built on a worker.
    readOnWorker(
        this, m_path,
        [event, now = m_state.now()](LocalDB& reader) { return meetingPrepPacket(event, now, databaseLookup(reader)); },
        [this, event, regenerate](const QString& packet) { answerPacket(event, regenerate, packet); });
}

void MeetingPrepController::answerPacket(const CalEvent& event, bool regenerate, const QString& packet)
{
    if (!m_assistant.availableName || !m_assistant.availableName()) {
        m_state.setMeetingPrepNotice(
            u"The on-device model or Codex CLI unavailable \u2014 showing the raw local brief."_s);
        finish(event, regenerate, packet, packet, rawModel);
        return;
    }
    m_assistant.respond(instructions(), packet, this, [this, event, regenerate, packet](Result<QString> answer) {
        if (!answer.ok()) {
            m_state.setMeetingPrepNotice(u"JexAI failed \u2014 showing the raw local brief."_s);
            finish(event, regenerate, packet, packet, rawModel);
            return;
        }
        const std::optional<QString> name = m_assistant.availableName();
        finish(event, regenerate, packet, answer.value(), name.value_or(u"JexAI"_s));
    });
}

void MeetingPrepController::finish(const CalEvent& event, bool regenerate, const QString& packet,
                                   const QString& summary, const QString& model)
{
    if (!m_db) {
        m_state.setMeetingPrepNotice(u"Could not cache this meeting brief."_s);
        m_state.setPreparingMeetingId(std::nullopt);
        emit prepared(event.id);
        return;
    }
    // The brief and its outbound suggestion are stored together, kept while another program writes; the
    // preparation ends once they are stored.
    const bool kept = m_db->kept().write(
        u"Caching the meeting brief"_s,
        [event, range = CalendarTabController::timeRange(event, m_state.now()), packet, summary, model,
         generatedAt = QDateTime::currentMSecsSinceEpoch()](LocalDB& db) -> Result<MeetingPrepCacheRow> {
            const std::optional<MeetingPrepCacheRow> row = MeetingPrepQueries(db).storeMeetingPrepCache(
                event.id, event.title, packet, summary, model, generatedAt);
            if (!row)
                return Failure { u"Could not cache this meeting brief."_s };
            proposeOutboundReviewIfNeeded(db, event, range, *row);
            return *row;
        },
        this,
        [this, event, regenerate, notice = m_state.meetingPrepNotice()](Result<MeetingPrepCacheRow> row) {
            if (!row.ok()) {
                m_state.setMeetingPrepNotice(u"Could not cache this meeting brief."_s);
                m_state.setPreparingMeetingId(std::nullopt);
                emit prepared(event.id);
                return;
            }
            // The notice the brief came with, in place of the one that said it waited.
            m_state.setMeetingPrepNotice(regenerate ? std::optional(u"Brief regenerated."_s) : notice);
            if (hasOutboundWording(row->aiSummary) && m_approvals)
                m_approvals->refresh();
            if (m_cached && m_cached->eventId == row->eventId)
                m_cached = *row;
            m_state.setPreparingMeetingId(std::nullopt);
            emit prepared(event.id);
        });
    if (kept)
        m_state.setMeetingPrepNotice(u"Brief ready. Waiting to save it: another program is writing."_s);
}

void MeetingPrepController::load(const std::optional<CalEvent>& event)
{
    if (!event || m_path.isEmpty()) {
        m_load.drop();
        if (!m_briefs.isEmpty() || m_cached) {
            m_briefs.clear();
            m_cached.reset();
            emit loaded();
        }
        return;
    }
    readOnWorker(
        m_load, m_path,
        [event = *event](LocalDB& reader) {
            DigestQueries digests(reader);
            LoadResult result { {}, digests.fetchMeetingPrepCache(event.id) };
            for (const CalAttendee& attendee : externalAttendees(event).mid(0, briefLimit)) {
                if (const std::optional<AttendeeBrief> brief = digests.meetingBrief(attendee.email, attendee.name))
                    result.briefs << *brief;
            }
            return result;
        },
        [this](const LoadResult& result) {
            if (result.briefs == m_briefs && result.cached == m_cached)
                return;
            m_briefs = result.briefs;
            m_cached = result.cached;
            emit loaded();
        });
}

QList<CalAttendee> MeetingPrepController::externalAttendees(const CalEvent& event)
{
    QList<CalAttendee> attendees;
    for (const CalAttendee& attendee : event.attendeeDetails) {
        if (!attendee.currentUser)
            attendees << attendee;
    }
    return attendees;
}

QString MeetingPrepController::meetingPrepPacket(const CalEvent& event, const QDateTime& now, const FactsLookup& lookup)
{
    QStringList blocks;
    blocks << u"Meeting: "_s + event.title;
    blocks << u"When: "_s + CalendarTabController::timeRange(event, now);
    blocks << u"Calendar: "_s + event.calendar;
    const QList<CalAttendee> attendees = externalAttendees(event);
    if (attendees.isEmpty())
        blocks << u"Attendees: No external attendees on the calendar event."_s;
    for (const CalAttendee& attendee : attendees) {
        const AttendeeFacts facts = lookup(attendee);
        if (!facts.brief) {
            const QString label = attendee.name.trimmed().isEmpty() ? attendee.email : attendee.name;
            blocks << u"Attendee: "_s + label + u"\nNo history with "_s + label + u" yet."_s;
            continue;
        }
        const AttendeeBrief& brief = *facts.brief;
        blocks << u"Attendee: "_s + brief.name + u"\nLast message: "_s
                + (brief.lastThreadPreview.isEmpty() ? u"No local messages yet."_s : brief.lastThreadPreview)
                + u"\nLast touch: "_s
                + (brief.lastTs >= 1 ? NowTabText::agoLabel(brief.lastTs, now) : u"No local timestamp yet."_s)
                + u"\nOpen deal: "_s + brief.deal.value_or(u"No open deal found in LocalDB."_s) + u"\nNotes: "_s
                + (brief.noteSnippet.isEmpty() ? u"No local notes yet."_s : brief.noteSnippet) + u"\n"_s + facts.memory;
    }
    if (!event.location.isEmpty())
        blocks << u"Location/link: "_s + event.location;
    if (!event.notes.isEmpty())
        blocks << u"Calendar notes: "_s + event.notes;
    return blocks.join(u"\n\n"_s);
}

QString MeetingPrepController::instructions()
{
    return QStringList {
        u"You are JexAI inside Pavonet. Use only the local meeting packet."_s,
        u"Return exactly five short labeled lines:"_s,
        u"Who:"_s,
        u"Context:"_s,
        u"Open threads:"_s,
        u"Suggested goal:"_s,
        u"One risk:"_s,
        u"Keep outbound suggestions as draft/proposal wording only. Never imply anything was sent."_s,
        u"If an attendee has no local history, say that plainly."_s,
    }
        .join(u'\n');
}

bool MeetingPrepController::hasOutboundWording(const QString& summary)
{
    const QString lower = summary.toLower();
    for (const QString& needle :
         { u"send "_s, u"email "_s, u"message "_s, u"reply "_s, u"follow up"_s, u"follow-up"_s, u"draft "_s }) {
        if (lower.contains(needle))
            return true;
    }
    return false;
}

void MeetingPrepController::proposeOutboundReviewIfNeeded(LocalDB& db, const CalEvent& event, const QString& timeRange,
                                                          const MeetingPrepCacheRow& brief)
{
    if (!hasOutboundWording(brief.aiSummary))
        return;
    MeetingPrepQueries queries(db);
    const std::optional<QString> contextId = queries.upsertMeetingContext(event.id, event.title, timeRange, nowISO());
    queries.insertProposedDecision(
        contextId, u"Review outbound follow-up for "_s + event.title,
        u"Prepare a draft/work item from the meeting prep brief only. Do not send anything until approved.\n\n"_s
            + brief.aiSummary,
        u"Meeting prep mentioned a possible outbound action. Pavonet gates external communication through Approvals."_s,
        nowISO());
}
