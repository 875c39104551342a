#include "db/CalendarQueries.h"

#include "db/LocalDB.h"
#include "db/ProposalQueries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qint64 mirrorLookBackMs = 3600000;
constexpr double emailMatchConfidence = 0.99;
// Stricter than a call's own match: a wrong link here starts a recording under someone else's name.
constexpr double nameMatchThreshold = 0.75;

// Every element must be an object with a text "name", a text "email" and a true/false "currentUser"; one element
// that is not makes the whole list unreadable, and the event then reads with no attendee details.
QList<CalAttendee> decodeAttendees(const QString& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isArray())
        return {};
    QList<CalAttendee> attendees;
    for (const QJsonValue& element : document.array()) {
        const QJsonObject object = element.toObject();
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue email = object.value(QStringLiteral("email"));
        const QJsonValue currentUser = object.value(QStringLiteral("currentUser"));
        if (!element.isObject() || !name.isString() || !email.isString() || !currentUser.isBool())
            return {};
        attendees.append({ name.toString(), email.toString(), currentUser.toBool() });
    }
    return attendees;
}

} // namespace

QString CalendarQueries::jsonString(const QList<CalAttendee>& attendees)
{
    QJsonArray array;
    for (const CalAttendee& attendee : attendees) {
        array.append(QJsonObject {
            { QStringLiteral("name"), attendee.name },
            { QStringLiteral("email"), attendee.email },
            { QStringLiteral("currentUser"), attendee.currentUser },
        });
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

Result<void> CalendarQueries::replaceCalendarEvents(const QList<CalEvent>& events)
{
    const QString action = QStringLiteral("Storing the calendar");
    // Resolved once and before BEGIN: resolving may persist a repaired selection, which must not commit or break
    // this transaction halfway.
    const QString workspaceId = m_db.activeWorkspaceId();
    LocalDB::Transaction transaction(m_db);
    if (!transaction.isActive())
        return m_db.failure(action);
    if (!m_db.run(QStringLiteral("DELETE FROM calendar_event WHERE workspace_id=?;"), { workspaceId }))
        return m_db.failure(action);
    for (const CalEvent& event : events) {
        // INSERT OR REPLACE: an id already mirrored by another workspace moves to this one.
        if (!m_db.run(
                QStringLiteral("INSERT OR REPLACE INTO calendar_event\n"
                               "  (id, workspace_id, title, start_ms, end_ms, all_day, calendar, location, attendees, "
                               "attendees_json, notes, updated_at)\n"
                               "VALUES(?,?,?,?,?,?,?,?,?,?,?,?);"),
                { event.id, workspaceId, event.title, event.start.toMSecsSinceEpoch(), event.end.toMSecsSinceEpoch(),
                  event.allDay ? 1 : 0, event.calendar, event.location, event.attendees,
                  jsonString(event.attendeeDetails), event.notes, m_db.nowMs() }))
            return m_db.failure(action);
    }
    if (!transaction.commit())
        return m_db.failure(action);
    return {};
}

QList<CalEvent> CalendarQueries::fetchMirroredCalendarEvents(int limit)
{
    const qint64 cutOff = m_db.nowMs() - mirrorLookBackMs;
    return m_db.select(QStringLiteral("SELECT id, title, start_ms, end_ms, all_day, calendar, location, attendees,\n"
                                      "       COALESCE(attendees_json,'[]'), COALESCE(notes,'')\n"
                                      "FROM calendar_event\n"
                                      "WHERE workspace_id=? AND end_ms >= ?\n"
                                      "ORDER BY start_ms ASC\n"
                                      "LIMIT ?;"),
                       { m_db.activeWorkspaceId(), cutOff, limit }, [](const Statement& row) {
                           return CalEvent { row.text(0),
                                             row.text(1),
                                             QDateTime::fromMSecsSinceEpoch(row.int64(2)),
                                             QDateTime::fromMSecsSinceEpoch(row.int64(3)),
                                             row.flag(4),
                                             row.text(5),
                                             row.text(6),
                                             row.int32(7),
                                             decodeAttendees(row.text(8)),
                                             row.text(9) };
                       });
}

QList<CalCommand> CalendarQueries::fetchPendingCalendarCommands(int limit)
{
    return m_db.select(QStringLiteral("SELECT id, title, start_ms, end_ms, COALESCE(notes,''), COALESCE(location,''), "
                                      "COALESCE(calendar,'') FROM calendar_command WHERE workspace_id=? AND "
                                      "status='pending' ORDER BY created_at ASC LIMIT ?;"),
                       { m_db.activeWorkspaceId(), limit }, [](const Statement& row) {
                           return CalCommand { row.text(0), row.text(1), row.int64(2), row.int64(3),
                                               row.text(4), row.text(5), row.text(6) };
                       });
}

bool CalendarQueries::claimCalendarCommand(const QString& id)
{
    const LocalDB::WriteResult claimed
        = m_db.write(QStringLiteral("UPDATE calendar_command SET status='processing', updated_at=?\n"
                                    "WHERE id=? AND workspace_id=? AND status='pending';"),
                     { m_db.nowMs(), id, m_db.activeWorkspaceId() });
    return claimed.ok() && claimed.changes == 1;
}

Result<void> CalendarQueries::finishCalendarCommand(const QString& id, const QString& status, const QString& eventId,
                                                    const QString& error)
{
    if (!m_db.run(QStringLiteral("UPDATE calendar_command SET status=?, event_id=?, error=?, updated_at=?\n"
                                 "WHERE id=? AND status='processing';"),
                  { status, eventId, error, m_db.nowMs(), id }))
        return m_db.failure(QStringLiteral("Recording the calendar command's outcome"));
    return {};
}

int CalendarQueries::failStaleCalendarCommands(qint64 olderThanMs)
{
    // Runs at every pass: a read first, so an empty queue costs no write lock on the shared file.
    const QString workspaceId = m_db.activeWorkspaceId();
    if (!m_db.scalar(QStringLiteral("SELECT 1 FROM calendar_command WHERE workspace_id=? AND status='processing' "
                                    "AND COALESCE(updated_at,0) < ? LIMIT 1;"),
                     { workspaceId, m_db.nowMs() - olderThanMs }))
        return 0;
    const LocalDB::WriteResult failed = m_db.write(
        QStringLiteral("UPDATE calendar_command SET status='failed', event_id='', error=?, updated_at=?\n"
                       "WHERE workspace_id=? AND status='processing' AND COALESCE(updated_at,0) < ?;"),
        { QStringLiteral("Pavonet stopped while creating this event; check the calendar before asking again."),
          m_db.nowMs(), workspaceId, m_db.nowMs() - olderThanMs });
    return failed.ok() ? failed.changes : 0;
}

CalendarContactMatch CalendarQueries::calendarContactMatch(const CalEvent& event)
{
    QStringList names;
    for (const CalAttendee& attendee : event.attendeeDetails) {
        if (attendee.currentUser)
            continue;
        const QString address = attendee.email.trimmed().toLower();
        if (address.isEmpty())
            continue;
        const std::optional<QString> contactId
            = m_db.scalar(QStringLiteral("SELECT contact_id FROM contact_identity\n"
                                         "WHERE workspace_id=? AND deleted_at IS NULL AND LOWER(COALESCE(email,''))=?\n"
                                         "ORDER BY updated_at DESC LIMIT 1;"),
                          { m_db.activeWorkspaceId(true), address });
        if (contactId && !contactId->isEmpty())
            return { *contactId, emailMatchConfidence, QStringLiteral("attendee email ") + address };
    }

    for (const CalAttendee& attendee : event.attendeeDetails) {
        const QString name = attendee.name.trimmed();
        if (!attendee.currentUser && !name.isEmpty())
            names << name;
    }
    names.prepend(event.title);
    const ContactMatch match = ProposalQueries(m_db).bestContactMatch(names.join(QLatin1Char(' ')), event.notes);
    if (match.contactId.isEmpty() || match.confidence < nameMatchThreshold)
        return {};
    return { match.contactId, match.confidence, QStringLiteral("attendee/title name match") };
}
