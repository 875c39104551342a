#include "db/LocalDB.h"

#include "db/CalEvent.h"
#include "db/MatchingRows.h"
#include "db/ProposalRows.h"

namespace {

constexpr double emailMatchConfidence = 0.99;
// Stricter than a call's own match: a wrong link here starts a recording under someone else's name.
constexpr double nameMatchThreshold = 0.75;

} // namespace

CalendarContactMatch LocalDB::calendarContactMatch(const CalEvent& event)
{
    QStringList names;
    for (const CalAttendee& attendee : event.attendeeDetails) {
        if (attendee.currentUser)
            continue;
        const QString address = attendee.email.trimmed().toLower();
        if (address.isEmpty())
            continue;
        const std::optional<QString> contactId
            = scalar(QStringLiteral("SELECT contact_id FROM contact_identity\n"
                                    "WHERE workspace_id=? AND deleted_at IS NULL AND LOWER(COALESCE(email,''))=?\n"
                                    "ORDER BY updated_at DESC LIMIT 1;"),
                     { activeWorkspaceId(true), address });
        if (contactId && !contactId->isEmpty())
            return { *contactId, emailMatchConfidence, QStringLiteral("attendee email ") + address };
    }

    for (const CalAttendee& attendee : event.attendeeDetails) {
        const QString name = attendee.name.trimmed();
        if (!attendee.currentUser && !name.isEmpty())
            names << name;
    }
    names.prepend(event.title);
    const ContactMatch match = bestContactMatch(names.join(QLatin1Char(' ')), event.notes);
    if (match.contactId.isEmpty() || match.confidence < nameMatchThreshold)
        return {};
    return { match.contactId, match.confidence, QStringLiteral("attendee/title name match") };
}
