#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <memory>

// Dates in the medium style of a locale, without time: "Jan 5, 2026" in US English, "5 Jan 2026" in British
// English. Qt's locales carry only a long and a short date format, so the pattern comes from ICU's locale data, the
// same data the medium style is defined by elsewhere. Opening the formatter costs far more than formatting: make one
// per list of labels and reuse it. One object is not used from two threads at once.
class MediumDateFormat final
{
public:
    explicit MediumDateFormat(const QLocale& locale = QLocale());
    ~MediumDateFormat();
    MediumDateFormat(const MediumDateFormat&) = delete;
    MediumDateFormat& operator=(const MediumDateFormat&) = delete;

    QString format(const QDate& date) const;
    // The local calendar day of a moment given in milliseconds since the epoch.
    QString formatMs(qint64 msSinceEpoch) const;

private:
    struct Formatter;
    std::unique_ptr<Formatter> m_formatter;
    QLocale m_locale;
};
