#include "inbox/thread/FileOpener.h"

#include "base/AppPaths.h"

#include <QDebug>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

namespace {
// Types the desktop would run rather than show: programs and libraries, scripts (every script type derives from
// application/x-executable in the shared MIME database), launchers, and packages and programs for other systems that
// an installed handler (an installer, wine, a Java runtime) would start.
const char* const refusedTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-desktop",
    "application/x-shellscript",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/x-java-archive",
    "application/x-java-jnlp-file",
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/vnd.flatpak",
    "application/vnd.flatpak.ref",
    "application/vnd.flatpak.repo",
    "application/vnd.appimage",
    "text/vbscript",
};

// JSON derives from JavaScript in the database, yet no desktop runs it: it opens in an editor or viewer.
const char* const allowedDataTypes[] = { "application/json" };

bool isRefusedType(const QMimeType& type)
{
    if (!type.isValid())
        return false;
    for (const char* allowed : allowedDataTypes) {
        if (type.inherits(QLatin1String(allowed)))
            return false;
    }
    for (const char* refused : refusedTypes) {
        if (type.inherits(QLatin1String(refused)))
            return true;
    }
    return false;
}
} // namespace

std::optional<QString> FileOpener::refusal(const QString& path)
{
    return check(path).refusal;
}

FileOpener::Checked FileOpener::check(const QString& path)
{
    // Received files live in the data folder. A stored path may come from an older run or from an engine that wrote
    // the row itself, so it is checked again here, links and ".." steps resolved.
    if (!AppPaths::insideDataFolder(path))
        return { QStringLiteral("Only received files in the application's data folder are opened."), {} };
    // The file a link points to is the one that would be opened, so it is the one checked (and then opened).
    const QFileInfo given(path);
    const QString canonical = given.canonicalFilePath();
    if (canonical.isEmpty())
        return { QStringLiteral("The file is missing."), {} };
    const QFileInfo info(canonical);
    if (!info.isFile())
        return { QStringLiteral("This is not a regular file."), {} };
    const QFileDevice::Permissions exec = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    if (info.permissions() & exec)
        return { QStringLiteral("Received files marked as programs are not opened."), {} };

    const QMimeDatabase mimes;
    const QList<QMimeType> candidates = { mimes.mimeTypeForFile(info, QMimeDatabase::MatchContent),
                                          mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension),
                                          mimes.mimeTypeForFile(given.fileName(), QMimeDatabase::MatchExtension) };
    for (const QMimeType& type : candidates) {
        if (isRefusedType(type))
            return { QStringLiteral("Received programs, scripts and launchers are not opened (%1).").arg(type.name()),
                     {} };
    }
    return { std::nullopt, canonical };
}

std::optional<QString> FileOpener::open(const QString& path)
{
    const Checked checked = check(path);
    if (checked.refusal) {
        qWarning().noquote() << "FileOpener.open: refused" << QFileInfo(path).fileName() << "-" << *checked.refusal;
        return checked.refusal;
    }
    launch(checked.path);
    return std::nullopt;
}
