#include "web/DesktopBrowserOpener.h"

#include <QDesktopServices>
#include <QUrl>

void DesktopBrowserOpener::open(const QUrl& url)
{
    if (!QDesktopServices::openUrl(url))
        qWarning("DesktopBrowserOpener.open: the desktop found no program that opens the address");
}
