#pragma once

#include <QString>

#include <optional>

// An internet date-time as the ops and work tables hold times ("2026-01-31T09:05:00Z", optionally with a fraction of
// a second or a zone offset), in milliseconds since the epoch. Qt's own ISO reading also takes a date alone or a time
// without a zone (read as local time), which an internet time never is: those give none.
std::optional<qint64> parseInternetDateTime(const QString& text);
