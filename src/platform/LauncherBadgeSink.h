#pragma once

#include "platform/BadgeSink.h"

#include <QDBusConnection>

// The launcher-entry badge that docks and panels read from the session bus (the com.canonical.Unity.LauncherEntry
// "Update" signal, honoured by KDE Plasma, Dash to Dock, Plank and others) for the application's .desktop file.
class LauncherBadgeSink final : public BadgeSink
{
public:
    explicit LauncherBadgeSink(const QDBusConnection& bus = QDBusConnection::sessionBus());

    void setCount(int count) override;

    static const char* const appUri;

private:
    QDBusConnection m_bus;
};
