#include "work/ops/OpsRules.h"

namespace {
using namespace Qt::StringLiterals;
} // namespace

const QStringList& OpsRules::closedWorkStatuses()
{
    static const QStringList closed { u"done"_s,      u"closed"_s,    u"complete"_s,
                                      u"completed"_s, u"cancelled"_s, u"canceled"_s };
    return closed;
}

bool OpsRules::isClosedWorkStatus(const QString& status)
{
    return closedWorkStatuses().contains(status.toLower());
}

QString OpsRules::normalizedSlug(const QString& text, qint64 nowSeconds)
{
    QString slug;
    bool pendingHyphen = false;
    // By code point, so a letter outside the basic plane is kept whole.
    for (const char32_t c : text.toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) {
            if (pendingHyphen && !slug.isEmpty())
                slug += u'-';
            pendingHyphen = false;
            slug += QString::fromUcs4(&c, 1);
        } else {
            pendingHyphen = true;
        }
    }
    if (slug.isEmpty())
        return u"ops-"_s + QString::number(nowSeconds);
    return slug;
}

QString OpsRules::nextStatus(const QString& status)
{
    const QString s = status.toLower();
    if (s.isEmpty() || s == u"open"_s || s == u"todo"_s || s == u"new"_s)
        return u"in_progress"_s;
    if (s == u"in_progress"_s || s == u"running"_s || s == u"doing"_s)
        return u"review"_s;
    return u"done"_s;
}

QString OpsRules::advanceLabel(const QString& next)
{
    if (next == u"in_progress"_s)
        return u"Start"_s;
    if (next == u"review"_s)
        return u"Review"_s;
    return u"Done"_s;
}

QString OpsRules::money(qint64 amount)
{
    if (amount >= 1000000)
        return u"$"_s + QString::asprintf("%g", double(amount) / 1000000.0) + u"M"_s;
    if (amount >= 1000)
        return u"$"_s + QString::number(amount / 1000) + u"k"_s;
    return u"$"_s + QString::number(amount);
}

const QStringList& OpsRules::financeKeywords()
{
    static const QStringList keywords { u"finance"_s, u"invoice"_s, u"billing"_s, u"bill"_s,    u"payment"_s,
                                        u"pay"_s,     u"vendor"_s,  u"expense"_s, u"receipt"_s, u"money"_s };
    return keywords;
}
