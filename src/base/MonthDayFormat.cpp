#include "base/MonthDayFormat.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <memory>

#include <unicode/udat.h>
#include <unicode/udatpg.h>

namespace {
constexpr int bufferSize = 128;

struct FormatCloser
{
    void operator()(UDateFormat* format) const { udat_close(format); }
};
using FormatHandle = std::unique_ptr<UDateFormat, FormatCloser>;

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

FormatHandle openFormat(const QByteArray& localeId, const QString& zoneId)
{
    const QString pattern = bestPattern(localeId);
    if (pattern.isEmpty())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    FormatHandle format(udat_open(UDAT_PATTERN, UDAT_PATTERN, localeId.constData(),
                                  reinterpret_cast<const UChar*>(zoneId.utf16()), int32_t(zoneId.size()),
                                  reinterpret_cast<const UChar*>(pattern.utf16()), int32_t(pattern.size()), &status));
    if (U_FAILURE(status))
        return nullptr;
    return format;
}

// Opening a formatter costs far more than formatting, and the labels are redrawn on every refresh: one per locale and
// time zone, per thread, since a formatter is not to be used from two threads at once. A failed open is kept too.
UDateFormat* cachedFormat(const QByteArray& localeId, const QString& zoneId)
{
    thread_local QHash<QString, std::shared_ptr<UDateFormat>> formats;
    const QString key = QString::fromLatin1(localeId) + QLatin1Char('|') + zoneId;
    auto it = formats.constFind(key);
    if (it == formats.constEnd())
        it = formats.insert(key, std::shared_ptr<UDateFormat>(openFormat(localeId, zoneId)));
    return it->get();
}
} // namespace

QString MonthDayFormat::format(const QDateTime& moment, const QLocale& locale)
{
    const QByteArray localeId = locale.name().toLatin1();
    UDateFormat* format = cachedFormat(localeId, QString::fromLatin1(QTimeZone::systemTimeZoneId()));
    if (format) {
        UErrorCode status = U_ZERO_ERROR;
        QString text(bufferSize, Qt::Uninitialized);
        const int32_t length
            = udat_format(format, UDate(moment.toMSecsSinceEpoch()), reinterpret_cast<UChar*>(text.data()),
                          int32_t(text.size()), nullptr, &status);
        if (U_SUCCESS(status)) {
            text.truncate(length);
            return text;
        }
    }
    return locale.toString(moment.toLocalTime(), QStringLiteral("MMM d"));
}
