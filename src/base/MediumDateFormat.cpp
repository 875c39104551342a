#include "base/MediumDateFormat.h"

#include <QDateTime>
#include <QDebug>
#include <QTimeZone>

#include <unicode/udat.h>

namespace {
// Long enough for any locale's medium date; a longer result is formatted again into a buffer of its size.
constexpr int initialBufferSize = 64;
} // namespace

struct MediumDateFormat::Formatter
{
    UDateFormat* format = nullptr;

    ~Formatter()
    {
        if (format)
            udat_close(format);
    }
};

MediumDateFormat::MediumDateFormat(const QLocale& locale)
    : m_formatter(std::make_unique<Formatter>())
    , m_locale(locale)
{
    // The day is formatted at noon UTC in UTC, so the label names the given calendar day whatever the time zone.
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray localeId = locale.name().toLatin1();
    m_formatter->format = udat_open(UDAT_NONE, UDAT_MEDIUM, localeId.constData(), u"UTC", -1, nullptr, -1, &status);
    if (U_FAILURE(status)) {
        qWarning("MediumDateFormat: no medium date format for %s: %s", localeId.constData(), u_errorName(status));
        if (m_formatter->format)
            udat_close(m_formatter->format);
        m_formatter->format = nullptr;
    }
}

MediumDateFormat::~MediumDateFormat() = default;

QString MediumDateFormat::format(const QDate& date) const
{
    if (!date.isValid())
        return QString();
    if (!m_formatter->format)
        return m_locale.toString(date, QLocale::ShortFormat);
    const UDate moment = UDate(QDateTime(date, QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    QString text(initialBufferSize, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = udat_format(m_formatter->format, moment, reinterpret_cast<UChar*>(text.data()),
                                 int32_t(text.size()), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.resize(length);
        status = U_ZERO_ERROR;
        length = udat_format(m_formatter->format, moment, reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                             nullptr, &status);
    }
    if (U_FAILURE(status))
        return m_locale.toString(date, QLocale::ShortFormat);
    text.truncate(length);
    return text;
}

QString MediumDateFormat::formatMs(qint64 msSinceEpoch) const
{
    return format(QDateTime::fromMSecsSinceEpoch(msSinceEpoch).date());
}
