#include "db/DigestQueries.h"

#include "base/Graphemes.h"
#include "db/LocalDB.h"

namespace {

// A count read as text: no value counts as 0, and so does text that is not a decimal integer.
qint64 countOf(const std::optional<QString>& value)
{
    bool ok = false;
    const qint64 count = value.value_or(QStringLiteral("0")).toLongLong(&ok);
    return ok ? count : 0;
}

// The first label of the e-mail's domain ("acme" for "ann@acme.com"); an address without "@" is taken whole.
QString companyLabel(const QString& email)
{
    const QStringList pieces = email.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QString();
    const QStringList labels = pieces.last().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return labels.isEmpty() ? QString() : labels.first();
}

} // namespace

TodayDigest DigestQueries::todayDigest(qint64 dayStartMs, qint64 dayEndMs, const QString& dayStartISO)
{
    TodayDigest digest;
    digest.meetingsToday
        = int(countOf(m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM calendar_event\n"
                                                 "WHERE start_ms >= ? AND start_ms < ? AND all_day=0;"),
                                  { dayStartMs, dayEndMs })));
    digest.nextMeetingTitle = m_db.scalar(QStringLiteral("SELECT title FROM calendar_event\n"
                                                         "WHERE start_ms >= ? AND start_ms < ? AND all_day=0 "
                                                         "ORDER BY start_ms ASC LIMIT 1;"),
                                          { m_db.nowMs(), dayEndMs });
    if (m_db.tableExists(QStringLiteral("work_item")))
        digest.openWorkItems = int(countOf(m_db.scalar(
            QStringLiteral("SELECT COUNT(*) FROM work_item WHERE status NOT IN ('done','closed','rejected');"))));
    qint64 actions = 0;
    if (m_db.tableExists(QStringLiteral("work_message")))
        actions += countOf(
            m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM work_message WHERE created_at >= ?;"), { dayStartISO }));
    if (m_db.tableExists(QStringLiteral("work_evidence")))
        actions += countOf(
            m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM work_evidence WHERE created_at >= ?;"), { dayStartISO }));
    digest.agentActionsToday = int(actions);
    if (m_db.tableExists(QStringLiteral("update")))
        digest.latestUpdate = m_db.scalar(
            QStringLiteral("SELECT body FROM \"update\" WHERE created_at >= ? ORDER BY created_at DESC LIMIT 1;"),
            { dayStartISO });
    return digest;
}

std::optional<AttendeeBrief> DigestQueries::meetingBrief(const QString& email, const QString& name)
{
    const QString e = email.trimmed().toLower();
    const QString n = name.trimmed();

    std::optional<QString> contactId;
    if (!e.isEmpty())
        contactId = m_db.scalar(
            QStringLiteral(
                "SELECT contact_id FROM contact_identity WHERE deleted_at IS NULL AND lower(email)=? LIMIT 1;"),
            { e });
    if (!contactId && !n.isEmpty())
        contactId = m_db.scalar(QStringLiteral("SELECT id FROM contact WHERE deleted_at IS NULL AND "
                                               "lower(display_name)=lower(?) LIMIT 1;"),
                                { n });

    std::optional<QString> deal;
    const QString label = companyLabel(e);
    if (Graphemes::count(label) >= 3) {
        deal = m_db.scalar(
            QStringLiteral("SELECT name || COALESCE(' \u00B7 ' || NULLIF(stage,''), '') FROM crm_deal\n"
                           "WHERE workspace_id=? AND deleted_at IS NULL AND lower(COALESCE(company,'')) LIKE ?\n"
                           "ORDER BY updated_at DESC LIMIT 1;"),
            { m_db.activeWorkspaceId(), QLatin1Char('%') + label + QLatin1Char('%') });
    }

    AttendeeBrief brief;
    brief.name = n.isEmpty() ? e : n;
    brief.deal = deal;
    if (contactId && !contactId->isEmpty()) {
        const QList<DbValue> byContact { *contactId };
        brief.contactId = *contactId;
        brief.lastThreadPreview
            = m_db.scalar(QStringLiteral("SELECT COALESCE(m.body,'') FROM unified_message m\n"
                                         "JOIN unified_conversation c ON c.id=m.conversation_id\n"
                                         "WHERE c.contact_id=? AND m.deleted_at IS NULL AND m.body<>''\n"
                                         "ORDER BY m.ts DESC LIMIT 1;"),
                          byContact)
                  .value_or(QString());
        brief.lastTs
            = countOf(m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(c.last_ts),0) FROM unified_conversation c\n"
                                                 "WHERE c.contact_id=? AND c.deleted_at IS NULL;"),
                                  byContact));
        // Only the newest note is shown, so read that one row instead of every note of the contact.
        brief.noteSnippet
            = m_db.scalar(QStringLiteral("SELECT body FROM contact_note WHERE contact_id=? AND deleted_at IS NULL "
                                         "ORDER BY ts DESC LIMIT 1;"),
                          byContact)
                  .value_or(QString());
        return brief;
    }
    if (deal)
        return brief;
    return std::nullopt;
}

std::optional<MeetingPrepCacheRow> DigestQueries::fetchMeetingPrepCache(const QString& eventId)
{
    if (!m_db.tableExists(QStringLiteral("meeting_prep_cache")))
        return std::nullopt;
    const QString id = eventId.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return m_db.selectOne(QStringLiteral("SELECT event_id, title, raw_brief, ai_summary, model, generated_at\n"
                                         "FROM meeting_prep_cache\n"
                                         "WHERE workspace_id=? AND event_id=?\n"
                                         "LIMIT 1;"),
                          { m_db.activeWorkspaceId(), id }, [](const Statement& row) {
                              return MeetingPrepCacheRow { row.text(0), row.text(1), row.text(2),
                                                           row.text(3), row.text(4), row.int64(5) };
                          });
}

QList<InboxGlanceRow> DigestQueries::fetchInboxGlance(int limit, const InboxGlanceChoice& choice)
{
    const QString preview
        = QStringLiteral("(SELECT m.body FROM unified_message m\n"
                         "        WHERE m.conversation_id=c.id AND m.deleted_at IS NULL AND m.body<>''\n"
                         "        ORDER BY m.ts DESC LIMIT 1)");
    QList<DbValue> values { m_db.activeWorkspaceId() };
    // The choice is part of the query: a limit applied first would fill the glance with other conversations.
    QStringList chosen;
    if (!choice.channels.isEmpty()) {
        QStringList marks;
        for (const QString& channel : choice.channels) {
            marks << QStringLiteral("?");
            values << channel;
        }
        chosen << QStringLiteral("upper(c.channel) IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    if (!choice.previewWords.isEmpty()) {
        chosen << QStringLiteral("holds_word(?, %1)").arg(preview);
        values << choice.previewWords.join(QLatin1Char('\n'));
    }
    const QString title
        = QStringLiteral("COALESCE(NULLIF(ct.display_name,''), NULLIF(c.title,''), c.external_id, '?')");
    QString searched;
    if (!choice.search.isEmpty()) {
        // One text, blank between, so that the words may span the title and the message.
        searched = QStringLiteral(" AND holds_text(?, %1 || ' ' || c.channel || ' ' || COALESCE(%2, ''))")
                       .arg(title, preview);
        values << choice.search;
    }
    values << limit;
    return m_db.select(
        QStringLiteral("SELECT c.id, COALESCE(c.contact_id,''),\n"
                       "       %1,\n"
                       "       c.channel, c.unread, COALESCE(c.last_ts, 0), COALESCE(%2, '')\n"
                       "FROM unified_conversation c\n"
                       "LEFT JOIN contact ct ON ct.id = c.contact_id\n"
                       "WHERE c.workspace_id=? AND c.deleted_at IS NULL AND c.archived_at IS NULL AND c.muted=0%3%4\n"
                       "ORDER BY (c.unread > 0) DESC, c.last_ts DESC\n"
                       "LIMIT ?;")
            .arg(title, preview,
                 chosen.isEmpty() ? QString() : QStringLiteral(" AND (") + chosen.join(QStringLiteral(" OR ")) + u')',
                 searched),
        values, [](const Statement& row) {
            return InboxGlanceRow { row.text(0),  row.text(1),  row.text(2), row.text(3),
                                    row.int32(4), row.int64(5), row.text(6) };
        });
}
