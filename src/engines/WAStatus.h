#pragma once

#include <QString>

#include <optional>

// The engine state of an account, in its fixed order. The raw values are the texts used when it is encoded.
enum class WAStatus { Stopped, Starting, Connecting, NeedsQR, Connected, LoggedOut, Error };

QString waStatusRawValue(WAStatus status);
// What the user reads for the state: "Scan QR to link", "Connected", ...
QString waStatusText(WAStatus status);
std::optional<WAStatus> waStatusFromRawValue(const QString& raw);
