#include "base/AppPaths.h"

#include "base/PrivateFiles.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {
// The path with every link and "." or ".." step resolved, as the kernel would walk it; the part that does not exist
// yet is kept as written. Nothing when a link points nowhere or a ".." follows a missing folder.
std::optional<QString> resolved(const QString& absolutePath)
{
    const QStringList steps = absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    qsizetype step = 0;
    for (; step < steps.size(); ++step) {
        const QString& name = steps.at(step);
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            // `current` has no links left in it, so its parent is the one the kernel would reach.
            current = QFileInfo(current).path();
            continue;
        }
        const QString next = current == QLatin1String("/") ? current + name : current + QLatin1Char('/') + name;
        const QFileInfo info(next);
        if (info.isSymLink()) {
            current = info.canonicalFilePath();
            if (current.isEmpty())
                return std::nullopt;
            continue;
        }
        if (!info.exists())
            break;
        current = next;
    }
    const QStringList missing = steps.mid(step);
    if (missing.contains(QStringLiteral("..")))
        return std::nullopt;
    if (missing.isEmpty())
        return current;
    return QDir::cleanPath(current + QLatin1Char('/') + missing.join(QLatin1Char('/')));
}
} // namespace

QString AppPaths::dataFolder()
{
    const QString folder
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Pavonet");
    if (!PrivateFiles::makeFolder(folder))
        qWarning().noquote() << "AppPaths.dataFolder: cannot create" << folder;
    return folder;
}

QString AppPaths::dataFile(const QString& name)
{
    return dataFolder() + QLatin1Char('/') + name;
}

void AppPaths::makeSettingsPrivate()
{
    const QString file = QSettings().fileName();
    if (PrivateFiles::makeFolder(QFileInfo(file).path()))
        PrivateFiles::createFile(file);
    PrivateFiles::restrictFile(file);
}

std::optional<QString> AppPaths::insideDataFolder(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path)
        || std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return std::nullopt;
    const QString root = QFileInfo(dataFolder()).canonicalFilePath();
    const std::optional<QString> file = resolved(path);
    if (root.isEmpty() || !file || !file->startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    return file;
}

QString AppPaths::expandHome(const QString& path)
{
    if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}
