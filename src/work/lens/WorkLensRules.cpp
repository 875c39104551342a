#include "work/lens/WorkLensRules.h"
#include "base/InternetDateTime.h"

#include "db/CRMRows.h"
#include "db/DigestRows.h"
#include "db/WorkRows.h"
#include "work/console/WorkKeywords.h"

#include <QLocale>
#include <QMap>

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;
} // namespace

QString WorkLensRules::relativeDate(const QDateTime& date, const QDateTime& now, const QLocale& locale)
{
    const qint64 s = date.secsTo(now);
    if (s < 60)
        return u"now"_s;
    if (s < 3600)
        return QString::number(s / 60) + u"m"_s;
    if (s < 86400)
        return QString::number(s / 3600) + u"h"_s;
    if (s < 604800)
        return QString::number(s / 86400) + u"d"_s;
    return locale.toString(date.toLocalTime().date(), u"MMM d"_s);
}

QDateTime WorkLensRules::parseInternetDateTime(const QString& text)
{
    const std::optional<qint64> ms = ::parseInternetDateTime(text);
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC) : QDateTime();
}

QString WorkLensRules::relativeISO(const QString& text, const QDateTime& now, const QLocale& locale)
{
    if (text.isEmpty())
        return u"-"_s;
    const QDateTime date = parseInternetDateTime(text);
    if (!date.isValid())
        return text;
    return relativeDate(date, now, locale);
}

InboxGlanceChoice WorkLensRules::lensConversations(WorkLens lens)
{
    if (lens == WorkLens::Cx)
        return { { u"WHATSAPP"_s, u"EMAIL"_s, u"TELEGRAM"_s }, {}, {} };
    return { { u"LINKEDIN"_s, u"EMAIL"_s }, { u"campaign"_s }, {} };
}

QList<QPair<QString, int>> WorkLensRules::gtmStageKPIs(const QList<DealItem>& deals)
{
    // A QMap keeps the other stages in plain (case-sensitive) character order.
    QMap<QString, int> counts;
    for (const DealItem& deal : deals) {
        if (containsAnyKeyword(deal.stage.toLower(), { u"closed lost", u"closed won", u"won", u"lost" }))
            continue;
        QString stage = deal.stage.trimmed();
        if (stage.isEmpty())
            stage = u"Unstaged"_s;
        ++counts[stage];
    }
    QList<QPair<QString, int>> ordered;
    for (const QString& known :
         { u"Prospecting"_s, u"Qualification"_s, u"Proposal"_s, u"Negotiation"_s, u"Unstaged"_s }) {
        if (const auto found = counts.constFind(known); found != counts.constEnd())
            ordered.append({ known, *found });
    }
    for (auto it = counts.cbegin(); it != counts.cend() && ordered.size() < 3; ++it) {
        const bool known = std::any_of(ordered.cbegin(), ordered.cend(),
                                       [&it](const QPair<QString, int>& pair) { return pair.first == it.key(); });
        if (!known)
            ordered.append({ it.key(), it.value() });
    }
    return ordered.mid(0, 3);
}

QString WorkLensRules::itemIcon(const WorkItemRecord& item)
{
    const QString haystack = QStringList { item.kind, item.title, item.summary }.join(u' ').toLower();
    if (containsAnyKeyword(haystack, { u"draft", u"reply" }))
        return u"text.bubble"_s;
    if (containsAnyKeyword(haystack, { u"campaign", u"outreach" }))
        return u"megaphone"_s;
    if (containsAnyKeyword(haystack, { u"bug", u"support" }))
        return u"lifepreserver"_s;
    if (haystack.contains(u"handoff"_s))
        return u"arrowshape.turn.up.right"_s;
    return u"checklist"_s;
}
