#include "base/MonthDayFormat.h"

#include <QDateTime>
#include <QTimeZone>

#include <unicode/udat.h>
#include <unicode/udatpg.h>

namespace {
constexpr int bufferSize = 128;

// The locale's pattern for the skeleton; empty when ICU has none.
QString bestPattern(const QByteArray& localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator = udatpg_open(localeId.constData(), &status);
    if (U_FAILURE(status))
        return QString();
    QString pattern(bufferSize, Qt::Uninitialized);
    const int32_t length = udatpg_getBestPattern(generator, u"MMMd", -1, reinterpret_cast<UChar*>(pattern.data()),
                                                 int32_t(pattern.size()), &status);
    udatpg_close(generator);
    if (U_FAILURE(status))
        return QString();
    pattern.truncate(length);
    return pattern;
}
} // namespace

QString MonthDayFormat::format(const QDateTime& moment, const QLocale& locale)
{
    const QByteArray localeId = locale.name().toLatin1();
    const QString pattern = bestPattern(localeId);
    const QString fallback = locale.toString(moment.toLocalTime(), QStringLiteral("MMM d"));
    if (pattern.isEmpty())
        return fallback;
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    const QString zoneId = QString::fromLatin1(zone);
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format = udat_open(UDAT_PATTERN, UDAT_PATTERN, localeId.constData(),
                                    reinterpret_cast<const UChar*>(zoneId.utf16()), int32_t(zoneId.size()),
                                    reinterpret_cast<const UChar*>(pattern.utf16()), int32_t(pattern.size()), &status);
    if (U_FAILURE(status)) {
        if (format)
            udat_close(format);
        return fallback;
    }
    QString text(bufferSize, Qt::Uninitialized);
    const int32_t length = udat_format(format, UDate(moment.toMSecsSinceEpoch()), reinterpret_cast<UChar*>(text.data()),
                                       int32_t(text.size()), nullptr, &status);
    udat_close(format);
    if (U_FAILURE(status))
        return fallback;
    text.truncate(length);
    return text;
}
