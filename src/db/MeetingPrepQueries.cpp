#include "db/MeetingPrepQueries.h"

#include "db/DigestQueries.h"
#include "db/LocalDB.h"
#include "db/WorkQueries.h"

#include <QUuid>

namespace {
using namespace Qt::StringLiterals;
} // namespace

std::optional<MeetingPrepCacheRow>
MeetingPrepQueries::storeMeetingPrepCache(const QString& eventId, const QString& title, const QString& rawBrief,
                                          const QString& aiSummary, const QString& model, qint64 generatedAtMs)
{
    if (!m_db.tableExists(u"meeting_prep_cache"_s))
        return std::nullopt;
    const QString id = eventId.trimmed();
    const QString trimmedTitle = title.trimmed();
    if (id.isEmpty() || trimmedTitle.isEmpty())
        return std::nullopt;
    const bool stored
        = m_db.run(u"INSERT INTO meeting_prep_cache(event_id, workspace_id, title, raw_brief, ai_summary, model, "
                   "generated_at)\n"
                   "VALUES(?,?,?,?,?,?,?)\n"
                   "ON CONFLICT(event_id) DO UPDATE SET\n"
                   "  workspace_id=excluded.workspace_id,\n"
                   "  title=excluded.title,\n"
                   "  raw_brief=excluded.raw_brief,\n"
                   "  ai_summary=excluded.ai_summary,\n"
                   "  model=excluded.model,\n"
                   "  generated_at=excluded.generated_at;"_s,
                   { id, m_db.activeWorkspaceId(true), trimmedTitle, rawBrief, aiSummary, model, generatedAtMs });
    // Reading back after a failed write would hand out the brief cached before as if this one were stored.
    if (!stored)
        return std::nullopt;
    return DigestQueries(m_db).fetchMeetingPrepCache(id);
}

std::optional<QString> MeetingPrepQueries::upsertMeetingContext(const QString& eventId, const QString& title,
                                                                const QString& subtitle, const QString& nowISO)
{
    if (!m_db.tableExists(u"work_context"_s))
        return std::nullopt;
    const QString module = u"gtm"_s;
    const QString trimmedTitle = title.trimmed();
    // The slug always holds its prefix: a blank event id is what leaves it without a meeting.
    if (eventId.trimmed().isEmpty() || trimmedTitle.isEmpty())
        return std::nullopt;
    const QString slug = (u"meeting-"_s + eventId).toLower().trimmed();
    // The row that holds the module and slug now keeps its own id when it was made elsewhere.
    const Result<QString> id = WorkQueries(m_db).upsertWorkContext(
        { module, slug, u"meeting"_s, trimmedTitle, subtitle, u"Remy"_s, eventId }, nowISO);
    if (!id.logIfFailed("MeetingPrepQueries.upsertMeetingContext"))
        return std::nullopt;
    return *id;
}

std::optional<QString> MeetingPrepQueries::insertProposedDecision(const std::optional<QString>& contextId,
                                                                  const QString& title, const QString& proposal,
                                                                  const QString& rationale, const QString& nowISO)
{
    if (!m_db.tableExists(u"work_decision"_s))
        return std::nullopt;
    const QString trimmedTitle = title.trimmed();
    if (trimmedTitle.isEmpty())
        return std::nullopt;
    const QString id = u"dec:pavonet:"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const bool written = m_db.run(
        u"INSERT INTO work_decision(id, context_id, module, title, status, proposal, rationale, risk, decided_by, "
        "created_at, updated_at)\n"
        "VALUES(?,?,?,?,?,?,?,?,?,?,?);"_s,
        { id, contextId, u"gtm"_s, trimmedTitle, u"proposed"_s, proposal, rationale, u"external"_s, u""_s, nowISO,
          nowISO });
    // A failed insert is only logged: the preparation goes on, and the context is stamped all the same.
    if (contextId && m_db.tableExists(u"work_context"_s))
        WorkQueries(m_db).touchWorkContext(contextId, nowISO).logIfFailed("MeetingPrepQueries.insertProposedDecision");
    if (!written)
        return std::nullopt;
    return id;
}
