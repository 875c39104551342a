#include "web/DesktopBrowserOpener.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopBrowserOpener::open(const QUrl& url)
{
    if (QDesktopServices::openUrl(url))
        return true;
    qWarning("DesktopBrowserOpener.open: the desktop found no program that opens the address");
    return false;
}
