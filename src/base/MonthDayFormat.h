#pragma once

#include <QLocale>
#include <QString>

class QDateTime;

// A moment as its abbreviated month and day of the month in a locale's own order and words ("Mar 5" in US English,
// "5 Mar" in British English), in the local time zone. Qt has no date skeletons, so ICU's pattern generator picks
// the pattern for "MMMd".
class MonthDayFormat final
{
public:
    MonthDayFormat() = delete;

    static QString format(const QDateTime& moment, const QLocale& locale = QLocale());
};
