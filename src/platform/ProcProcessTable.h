#pragma once

#include "platform/ProcessTable.h"

#include <QString>

// The process table of Linux's /proc: per process `stat` (name, start time), `status` (user, resident memory),
// `cmdline`, the `exe` and `cwd` links and the socket links in `fd/`; the sockets from `net/tcp`, `net/tcp6` and
// `net/unix`; memory from `meminfo`. Descriptors, program and working folder of other users' processes are not readable
// to us and stay unknown.
class ProcProcessTable final : public ProcessTable
{
public:
    // `root` is the folder laid out like /proc; tests hand in a fixture folder.
    explicit ProcProcessTable(QString root = QStringLiteral("/proc"));

    QList<ProcessInfo> processes() const override;
    std::optional<ProcessInfo> process(qint64 pid) const override;
    QSet<quint64> listeningSockets(int port) const override;
    PortListeners listeners(int port) const override;
    QSet<qint64> unixListeners(const QStringList& paths) const override;
    MemoryInfo memory() const override;

private:
    QList<qint64> pids() const;
    // The processes holding any of the sockets open, and which of them each holds.
    QMap<qint64, QSet<quint64>> holders(const QSet<quint64>& sockets) const;

    QString m_root;
};
