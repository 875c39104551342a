#pragma once

#include <QDBusConnection>
#include <QtTest>

// A test class that talks over the session bus gets a private one from its CTest entry (dbus-run-session). Started
// any other way, without a bus, it skips with that reason instead of failing on the first call.
#define PAVONET_SKIP_WITHOUT_SESSION_BUS()                                                                             \
    do {                                                                                                               \
        if (!QDBusConnection::sessionBus().isConnected())                                                              \
            QSKIP("No session bus: this class runs on a private one under dbus-run-session, as CTest starts it.");     \
    } while (false)
