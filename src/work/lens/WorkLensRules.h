#pragma once

#include "db/DigestRows.h"
#include "work/lens/WorkLens.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct DealItem;
struct WorkItemRecord;

// The work lens's filters, groupings and time formats. Pure.
class WorkLensRules final
{
public:
    WorkLensRules() = delete;

    // "now" under a minute (and for a time in the future), then "5m", "3h", "6d", and from a week on the month and
    // day ("Mar 4") in `locale`.
    static QString relativeDate(const QDateTime& date, const QDateTime& now, const QLocale& locale);
    // "-" for an empty text; an ISO-8601 internet time (with or without fractions, with its zone) as relativeDate;
    // any other text unchanged.
    static QString relativeISO(const QString& text, const QDateTime& now, const QLocale& locale);
    // A strict internet date-time: date, "T", time with optional fractions, "Z" or an offset. Invalid otherwise.
    static QDateTime parseInternetDateTime(const QString& text);

    // The conversations that belong to the lens: CX takes WhatsApp, e-mail and Telegram; GTM LinkedIn and e-mail,
    // and any conversation whose last message mentions a campaign.
    static InboxGlanceChoice lensConversations(WorkLens lens);
    // Up to three (stage, open deals) pairs: won and lost stages left out, the usual stages first, then the others
    // in plain character order; a blank stage counts as "Unstaged".
    static QList<QPair<QString, int>> gtmStageKPIs(const QList<DealItem>& deals);
    // The symbol of a work item by what its kind, title and summary mention.
    static QString itemIcon(const WorkItemRecord& item);
};
