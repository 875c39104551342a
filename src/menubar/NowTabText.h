#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

struct InboxGlanceRow;
struct PendingDraft;
struct TodayDigest;

// The local day that holds a moment, as the digest query takes it.
struct DayBounds
{
    qint64 startMs = 0;
    qint64 endMs = 0; // one calendar day later: 23 or 25 hours across a daylight-saving change
    QString startISO; // the start in UTC, whole seconds, suffix Z

    bool operator==(const DayBounds&) const = default;
};

// One line of the Today card.
struct DigestLine
{
    QString symbol;
    QString text;
    bool tinted = false; // drawn in the accent colour, medium weight
    bool opensApprovals = false;

    bool operator==(const DigestLine&) const = default;
};

// The texts of the tray panel's Now tab that are pure functions of their inputs. Any thread.
class NowTabText final
{
public:
    NowTabText() = delete;

    static DayBounds dayBounds(const QDateTime& now);
    static QList<DigestLine> digestLines(const TodayDigest& digest, int approvalsPending, int unreadTotal);
    // The day as a full weekday, the day number and the short month in the user's locale.
    static QString dateAccessory(const QDateTime& now);

    // "<m>m ago" under an hour (at least 1, also for a moment ahead of now), "<h>h ago" under a day, else "<d>d ago".
    static QString agoLabel(qint64 ms, const QDateTime& now);
    // An ISO-8601 instant with or without fractional seconds as agoLabel; "—" for any other text.
    static QString heartbeatAgo(const QString& text, const QDateTime& now);
    // "0s", "<n>s" up to 59, else the whole minutes and "m".
    static QString formatRuleSeconds(int seconds);

    // The CRM Queue card's header: failed, else sending, else pending drafts plus proposals, else "clear".
    static QString draftQueueAccessory(const QList<PendingDraft>& drafts, int proposals);
    // "clear", or the unread count and " unread".
    static QString inboxAccessory(int unreadTotal);
    // The channel's name, " · " and the preview, or "No text yet".
    static QString glanceChannelLine(const InboxGlanceRow& row);
};
