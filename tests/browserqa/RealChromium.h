#pragma once

#include "browserqa/ChromiumBrowserController.h"

#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>

// What Debian's real Chromium needs on the test machines: as root it runs only without its sandbox, there is no GPU,
// and no connection leaves the machine.
namespace RealChromium {
// Chromium starts slowly on a loaded two-core machine; this only bounds a wait that normally ends in a second.
constexpr int slowMs = 60000;

inline const char* const notInstalled
    = "No Chromium or Chrome is installed: scripts/install-deps installs Debian's chromium";

inline const QStringList machineArguments {
    "--no-sandbox",   "--disable-gpu", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--disable-quic"
};

inline quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

inline bool installed()
{
    return ChromiumBrowserController(ChromiumBrowserController::Options {}).chromePath().has_value();
}

// A controller of the real browser with its profile and evidence in `dataFolder`, on a port nothing listens on.
inline ChromiumBrowserController::Options options(const QString& dataFolder)
{
    ChromiumBrowserController::Options options;
    options.port = freePort();
    options.dataFolder = dataFolder;
    options.readinessTimeoutMs = slowMs;
    options.extraArguments = machineArguments;
    return options;
}
} // namespace RealChromium
