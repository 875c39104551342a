#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

// Where a benchmark runs: the XDG folders in a private temporary folder, so no file of the user's is read or
// written, the application's own names (its settings and data folders follow them), and Qt's offscreen platform
// unless another one is asked for. Made first in main, before the application.
class BenchHome final
{
public:
    BenchHome()
    {
        for (const char* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME" })
            qputenv(variable, m_home.path().toUtf8());
        QCoreApplication::setOrganizationName(QStringLiteral("Pavonet"));
        QCoreApplication::setApplicationName(QStringLiteral("Pavonet"));
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QString filePath(const QString& name) const { return m_home.filePath(name); }

    // Where the generated databases are kept between runs (PAVONET_BENCH_DATA, else pavonet-bench in the temporary
    // folder), made when missing: generating a large one takes minutes.
    static QString dataFolder()
    {
        const QString folder
            = qEnvironmentVariable("PAVONET_BENCH_DATA", QDir::tempPath() + QStringLiteral("/pavonet-bench"));
        QDir().mkpath(folder);
        return folder;
    }

private:
    QTemporaryDir m_home;
};
