#include "base/RelTime.h"

#include <QLocale>
#include <QRegularExpression>

namespace {
constexpr qint64 minute = 60;
constexpr qint64 hour = 3600;
constexpr qint64 day = 86400;
} // namespace

QString relTime(qint64 ms)
{
    return relTime(ms, QDateTime::currentDateTime());
}

QString relTime(qint64 ms, const QDateTime& now)
{
    if (ms < 1)
        return {};
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    const QLocale locale;
    const QString time = locale.toString(moment.time(), shortTimeFormat(locale));
    if (moment.date() == now.toLocalTime().date())
        return time;
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') + time;
}

QString shortTimeFormat(const QLocale& locale)
{
    // The seconds field and the separator before it ("HH:mm:ss" -> "HH:mm", "h.mm.ss a" -> "h.mm a").
    static const QRegularExpression seconds(QStringLiteral("[^a-zA-Z0-9']?s+"));
    return locale.timeFormat(QLocale::ShortFormat).remove(seconds).trimmed();
}

QString relativeAgeLabel(qint64 ms)
{
    return relativeAgeLabel(ms, QDateTime::currentMSecsSinceEpoch());
}

QString relativeAgeLabel(qint64 ms, qint64 nowMs)
{
    if (ms < 1)
        return QStringLiteral("never");
    // Whole seconds, the fraction dropped toward zero; ms >= 1 keeps the difference inside 64 bits.
    const qint64 age = (nowMs - ms) / 1000;
    if (age < minute)
        return QStringLiteral("just now");
    if (age < hour)
        return QString::number(age / minute) + QStringLiteral("m ago");
    // Hours run up to 47 so that "yesterday evening" still reads in hours.
    if (age < 2 * day)
        return QString::number(age / hour) + QStringLiteral("h ago");
    return QString::number(age / day) + QStringLiteral("d ago");
}
