#include "engines/WAStatus.h"

namespace {
struct StatusName
{
    WAStatus status;
    const char* raw;
};

constexpr StatusName statusNames[] = {
    { WAStatus::Stopped, "stopped" },  { WAStatus::Starting, "starting" },   { WAStatus::Connecting, "connecting" },
    { WAStatus::NeedsQR, "needs_qr" }, { WAStatus::Connected, "connected" }, { WAStatus::LoggedOut, "logged_out" },
    { WAStatus::Error, "error" },
};
} // namespace

QString waStatusRawValue(WAStatus status)
{
    for (const StatusName& name : statusNames) {
        if (name.status == status)
            return QString::fromLatin1(name.raw);
    }
    Q_ASSERT(false);
    return QStringLiteral("stopped");
}

std::optional<WAStatus> waStatusFromRawValue(const QString& raw)
{
    for (const StatusName& name : statusNames) {
        if (raw == QLatin1String(name.raw))
            return name.status;
    }
    return std::nullopt;
}

QString waStatusText(WAStatus status)
{
    switch (status) {
    case WAStatus::Stopped:
        return QStringLiteral("Stopped");
    case WAStatus::Starting:
        return QStringLiteral("Starting\u2026");
    case WAStatus::Connecting:
        return QStringLiteral("Connecting\u2026");
    case WAStatus::NeedsQR:
        return QStringLiteral("Scan QR to link");
    case WAStatus::Connected:
        return QStringLiteral("Connected");
    case WAStatus::LoggedOut:
        return QStringLiteral("Logged out \u2014 unlink & relink");
    case WAStatus::Error:
        return QStringLiteral("Error");
    }
    return QStringLiteral("Stopped");
}
