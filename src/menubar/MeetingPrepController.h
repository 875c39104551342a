#pragma once

#include "base/WorkerRead.h"
#include "db/CalEvent.h"
#include "db/DigestRows.h"
#include "menubar/MenuBarAssistant.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ApprovalsStore;
class LocalDB;
class MenuBarPanelState;

// Meeting preparation for the tray panel: the attendee briefs of an event, the plain-text packet about it, the
// assistant's preparation cached per event, and an outbound suggestion in a prepared brief filed as a proposed
// decision for approval. One preparation runs at a time in the whole panel (the panel state's preparing id).
// Database reads that grow with the event run on a worker with their own connection; the prepared brief is written
// through the application's connection, kept while another program holds the write lock (LocalDB::kept()).
class MeetingPrepController final : public QObject
{
    Q_OBJECT

public:
    // What the database knows of one attendee: the brief (none when nothing) and the contact's curated memory.
    struct AttendeeFacts
    {
        std::optional<AttendeeBrief> brief;
        QString memory;
    };
    using FactsLookup = std::function<AttendeeFacts(const CalAttendee& attendee)>;

    static constexpr int briefLimit = 3;
    static inline const QString rawModel = QStringLiteral("Raw LocalDB brief");

    MeetingPrepController(LocalDB* db, ApprovalsStore* approvals, MenuBarPanelState& state, MenuBarAssistant assistant,
                          QObject* parent = nullptr);

    // Starts preparing unless any preparation runs; returns at once.
    void prepare(const CalEvent& event, bool regenerate);
    // The same, for a caller that has already marked the event as being prepared (the Calendar tab).
    void run(const CalEvent& event, bool regenerate);

    // Reads the event's attendee briefs and cached brief on a worker; `loaded` follows. The newest request wins.
    void load(const std::optional<CalEvent>& event);
    const QList<AttendeeBrief>& briefs() const { return m_briefs; }
    const std::optional<MeetingPrepCacheRow>& cached() const { return m_cached; }

    // The attendees other than the user, in calendar order.
    static QList<CalAttendee> externalAttendees(const CalEvent& event);
    // Meeting, time, calendar, one block per external attendee, place and notes, joined by blank lines.
    static QString meetingPrepPacket(const CalEvent& event, const QDateTime& now, const FactsLookup& lookup);
    static QString instructions();
    // Whether the lower-cased brief suggests sending, replying, e-mailing, messaging, drafting or following up.
    static bool hasOutboundWording(const QString& summary);
    // Files the brief's outbound suggestion as a proposed decision under the meeting's work context (`timeRange` its
    // subtitle) on `db`; nothing without outbound wording.
    static void proposeOutboundReviewIfNeeded(LocalDB& db, const CalEvent& event, const QString& timeRange,
                                              const MeetingPrepCacheRow& brief);

signals:
    void loaded();
    // A preparation ended; the event's cached brief may have changed.
    void prepared(const QString& eventId);

private:
    void answerPacket(const CalEvent& event, bool regenerate, const QString& packet);
    void finish(const CalEvent& event, bool regenerate, const QString& packet, const QString& summary,
                const QString& model);

    LocalDB* m_db;
    QString m_path;
    QPointer<ApprovalsStore> m_approvals;
    MenuBarPanelState& m_state;
    MenuBarAssistant m_assistant;
    QList<AttendeeBrief> m_briefs;
    std::optional<MeetingPrepCacheRow> m_cached;
    WorkerRead m_load { this };
};
