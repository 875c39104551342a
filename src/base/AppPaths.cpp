#include "base/AppPaths.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>

QString AppPaths::dataFolder()
{
    const QString folder
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Pavonet");
    if (!QDir().mkpath(folder))
        qWarning().noquote() << "AppPaths.dataFolder: cannot create" << folder;
    return folder;
}

QString AppPaths::dataFile(const QString& name)
{
    return dataFolder() + QLatin1Char('/') + name;
}
