#include "db/LocalDB.h"

#include "db/CalEvent.h"
#include "db/CalendarRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qint64 mirrorLookBackMs = 3600000;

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

template<std::same_as<CalAttendee> Attendee> QString LocalDB::jsonString(const QList<Attendee>& attendees)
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

template QString LocalDB::jsonString<CalAttendee>(const QList<CalAttendee>& attendees);

bool LocalDB::replaceCalendarEvents(const QList<CalEvent>& events)
{
    // Resolved once and before BEGIN: resolving may persist a repaired selection, which must not commit or break
    // this transaction halfway.
    const QString workspaceId = activeWorkspaceId();
    Transaction transaction(*this);
    if (!transaction.isActive())
        return false;
    if (!run(QStringLiteral("DELETE FROM calendar_event WHERE workspace_id=?;"), { workspaceId }))
        return false;
    for (const CalEvent& event : events) {
        // INSERT OR REPLACE: an id already mirrored by another workspace moves to this one.
        if (!run(QStringLiteral("INSERT OR REPLACE INTO calendar_event\n"
                                "  (id, workspace_id, title, start_ms, end_ms, all_day, calendar, location, attendees, "
                                "attendees_json, notes, updated_at)\n"
                                "VALUES(?,?,?,?,?,?,?,?,?,?,?,?);"),
                 { event.id, workspaceId, event.title, event.start.toMSecsSinceEpoch(), event.end.toMSecsSinceEpoch(),
                   event.allDay ? 1 : 0, event.calendar, event.location, event.attendees,
                   jsonString(event.attendeeDetails), event.notes, nowMs() }))
            return false;
    }
    return transaction.commit();
}

QList<CalEvent> LocalDB::fetchMirroredCalendarEvents(int limit)
{
    const qint64 cutOff = nowMs() - mirrorLookBackMs;
    return select(QStringLiteral("SELECT id, title, start_ms, end_ms, all_day, calendar, location, attendees,\n"
                                 "       COALESCE(attendees_json,'[]'), COALESCE(notes,'')\n"
                                 "FROM calendar_event\n"
                                 "WHERE workspace_id=? AND end_ms >= ?\n"
                                 "ORDER BY start_ms ASC\n"
                                 "LIMIT ?;"),
                  { activeWorkspaceId(), cutOff, limit }, [](const Statement& row) {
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

QList<LocalDB::CalCommand> LocalDB::fetchPendingCalendarCommands(int limit)
{
    return select(QStringLiteral("SELECT id, title, start_ms, end_ms, COALESCE(notes,''), COALESCE(location,''), "
                                 "COALESCE(calendar,'') FROM calendar_command WHERE workspace_id=? AND "
                                 "status='pending' ORDER BY created_at ASC LIMIT ?;"),
                  { activeWorkspaceId(), limit }, [](const Statement& row) {
                      return CalCommand { row.text(0), row.text(1), row.int64(2), row.int64(3),
                                          row.text(4), row.text(5), row.text(6) };
                  });
}
