#pragma once

#include "platform/CalendarBackend.h"

#include <QMutex>
#include <QStringList>

// The calendars of a vdir folder: one subfolder per calendar holding one iCalendar (.ics) file per event, as
// vdirsyncer and khal keep them. A calendar's title is its "displayname" file when it has one, else the folder's
// name. Hidden files and folders are skipped.
//
// Event ids are "<folder>/<UID>", and "<folder>/<UID>/<occurrence start in UTC>" for each occurrence of a recurring
// series, so every occurrence is an event of its own. An attendee is the current user when its address is one of
// the user's own addresses.
//
// Access: a missing folder has not been set up yet (not determined; requesting access creates it); one that can be
// listed is full access; one that can be written but not listed is write-only; anything else is denied.
class VdirCalendarBackend final : public CalendarBackend
{
public:
    explicit VdirCalendarBackend(QString folder, const QStringList& ownAddresses = {});

    // Replaces the user's own addresses (a sign-in during the run brings them); the next read uses them. Any thread:
    // reads run on a worker.
    void setOwnAddresses(const QStringList& addresses);

    // $PAVONET_CALENDARS_DIR when set, otherwise "calendars" in the XDG data folder (~/.local/share/calendars).
    static QString defaultFolder();

    Authorization authorizationStatus() const override;
    AccessAnswer requestFullAccess() override;
    CalendarRead events(const QDateTime& from, const QDateTime& to, const CalendarReadBound& bound) const override;
    QList<CalendarInfo> calendars() const override;
    std::optional<CalendarInfo> defaultCalendarForNewEvents() const override;
    Result<QString> saveEvent(const NewCalendarEvent& event, const std::optional<CalendarInfo>& calendar) override;

private:
    QString m_folder;
    mutable QMutex m_ownAddressesMutex;
    QStringList m_ownAddresses; // lower case
};
