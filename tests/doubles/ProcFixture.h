#pragma once

#include "platform/ProcessTable.h"

#include <QByteArray>
#include <QTemporaryDir>

// A temporary folder laid out like /proc, for ProcProcessTable: the files of each process added (stat, status,
// cmdline, the exe and cwd links, a socket link per open socket) and the kernel's TCP and Unix socket tables.
class ProcFixture final
{
public:
    ProcFixture();

    QString root() const { return m_dir.path(); }

    // Writes every file of the process as the kernel does; `residentBytes` is rounded down to whole kB, and empty
    // executable or working folder leave their link out, as for another user's process. A pid added again has its
    // files written anew.
    void addProcess(const ProcessInfo& process, const QList<quint64>& sockets = {});
    // A TCP socket in the IPv4 or IPv6 table; state "0A" listens, "01" is an established connection.
    void addSocket(quint64 inode, int port, bool ipv6 = false, const char* state = "0A");
    // A Unix stream socket bound to `path` ("@" before it for an abstract name): a listening one, or one end of a
    // connection the listener accepted, which the kernel shows under the same path.
    void addUnixSocket(quint64 inode, const QString& path, bool listening = true);
    // Any file under the root, for what the kernel would never write.
    void writeFile(const QString& relativePath, const QByteArray& content);
    void removeFile(const QString& relativePath);

private:
    QTemporaryDir m_dir;
    QByteArray m_tcp;
    QByteArray m_tcp6;
    QByteArray m_unix;
};
