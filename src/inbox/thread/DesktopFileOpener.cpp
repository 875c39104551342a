#include "inbox/thread/DesktopFileOpener.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void DesktopFileOpener::launch(const QString& path)
{
    // Whether an application took the file is not followed up; the desktop shows its own error.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        qInfo().noquote() << "DesktopFileOpener.launch: the desktop did not open" << QFileInfo(path).fileName();
}
