#include "work/create/WorkCreateRules.h"

#include "work/console/WorkKeywords.h"

#include <QChar>
#include <QList>
#include <QString>

namespace {
using namespace Qt::StringLiterals;

bool isAlphanumeric(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}
} // namespace

std::optional<QString> WorkCreateRules::riskForCreate(const QString& kind, const QString& title, const QString& summary)
{
    // Joined with blanks also around empty parts, so "pay" at the end of the title still meets "pay ".
    const QString text = (kind + u' ' + title + u' ' + summary).toLower();
    if (containsAnyKeyword(text, { u"invoice", u"billing", u"payment", u"pay ", u"money", u"vendor" }))
        return u"money"_s;
    if (containsAnyKeyword(text, { u"send", u"reply", u"client update", u"outreach", u"message" }))
        return u"external"_s;
    if (containsAnyKeyword(text, { u"credential", u"secret", u"token", u"api key" }))
        return u"credential"_s;
    if (containsAnyKeyword(text, { u"delete", u"remove", u"deploy", u"destructive" }))
        return u"high"_s;
    return std::nullopt;
}

QString WorkCreateRules::inferredKind(const QString& title)
{
    const QString text = title.toLower();
    if (containsAnyKeyword(text, { u"bug", u"repro" }))
        return u"bug"_s;
    if (text.contains(u"handoff"_s))
        return u"handoff"_s;
    if (containsAnyKeyword(text, { u"candidate", u"screen" }))
        return u"screen"_s;
    if (containsAnyKeyword(text, { u"invoice", u"finance" }))
        return u"finance"_s;
    if (text.contains(u"reply"_s))
        return u"reply"_s;
    if (text.contains(u"research"_s))
        return u"research"_s;
    return u"task"_s;
}

QString WorkCreateRules::normalizedLocalSlug(const QString& title, qint64 unixSeconds)
{
    const QString lower = title.toLower();
    QString slug;
    slug.reserve(lower.size());
    for (const char32_t codePoint : lower.toUcs4()) {
        if (isAlphanumeric(codePoint)) {
            slug += QString::fromUcs4(&codePoint, 1);
        } else if (!slug.endsWith(u'-')) {
            slug += u'-';
        }
    }
    while (slug.startsWith(u'-'))
        slug.remove(0, 1);
    while (slug.endsWith(u'-'))
        slug.chop(1);
    return slug.isEmpty() ? u"context-"_s + QString::number(unixSeconds) : slug;
}

QString WorkCreateRules::topActionSubtitle(const QString& title)
{
    static const std::pair<const char16_t*, const char16_t*> table[] = {
        { u"research", u"lead + company evidence" },
        { u"reply", u"approval-gated draft" },
        { u"campaign", u"append local evidence" },
        { u"client", u"draft only" },
        { u"bug", u"browser + console" },
        { u"handoff", u"tasks + evidence" },
        { u"invoice", u"status + evidence" },
        { u"approval", u"risk labeled ask" },
        { u"runbook", u"process memory" },
    };
    const QString text = title.toLower();
    for (const auto& [keyword, subtitle] : table) {
        if (text.contains(QStringView(keyword)))
            return QString::fromUtf16(subtitle);
    }
    return u"local work record"_s;
}
