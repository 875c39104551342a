#include "base/AppPaths.h"

#include "base/PrivateFiles.h"

#include <QDebug>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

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
