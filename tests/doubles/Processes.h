#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

// The processes whose command line names `text`, read from /proc.
inline QList<qint64> processesNaming(const QString& text)
{
    QList<qint64> found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(cmdline.readAll()).contains(text))
            found.append(id);
    }
    return found;
}

// True once the process has ended and been reaped: a zombie still has its /proc entry.
inline bool processGone(qint64 pid)
{
    return !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}
