#pragma once

#include <QDateTime>
#include <QString>

class QLocale;

// The two time labels of the inbox rows, also used by the thread, the inspector and Settings. Each has a form that
// takes "now", so callers and tests can pin the clock; the short forms read the wall clock.

// A list time stamp in the user's locale: the short time alone for a moment of today (in the local time zone), the
// short date and time for any other day, and the empty text for a time below 1 ms.
QString relTime(qint64 ms);
QString relTime(qint64 ms, const QDateTime& now);

// The age of a moment as "just now", "<n>m ago", "<n>h ago" (up to 47 h) or "<n>d ago"; "never" below 1 ms.
QString relativeAgeLabel(qint64 ms);
QString relativeAgeLabel(qint64 ms, qint64 nowMs);

// The locale's short time form as the desktop's "short" time style is meant: hours and minutes. Qt's short format
// of some locales (C, the one of a session without LANG) carries the seconds; they are dropped.
QString shortTimeFormat(const QLocale& locale);
