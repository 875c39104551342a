#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// One process as the table read it. What we may not read of another user's process (its program path, its working
// folder) is left empty.
struct ProcessInfo
{
    qint64 pid = 0;
    // The process that started it (0 when unknown).
    qint64 parentPid = 0;
    // The real user id.
    uint uid = 0;
    // Clock ticks after boot at which the process started. Pids are reused; the pid and the start time together name
    // one process.
    quint64 startTime = 0;
    // The kernel's short name of the program (at most 15 bytes, may hold spaces).
    QString name;
    QString executable;
    // The whole command line, the program as the first argument; empty for a kernel thread.
    QStringList arguments;
    QString workingDirectory;
    // Resident memory; 0 for a kernel thread.
    qint64 residentBytes = 0;

    bool operator==(const ProcessInfo&) const = default;
};

// The TCP sockets (IPv4 and IPv6) that listen on one port, by inode, and the processes that hold them open.
struct PortListeners
{
    QSet<quint64> sockets;
    // Pid -> the listening sockets it holds. A socket held only by processes whose descriptors we may not read is in
    // `sockets` and nowhere here.
    QMap<qint64, QSet<quint64>> holders;

    bool operator==(const PortListeners&) const = default;
};

// Installed memory and the memory pushed out to swap. Swap in use counts zram devices and the pages zswap holds
// compressed, since both keep a swap slot for every page they hold.
struct MemoryInfo
{
    quint64 totalBytes = 0;
    quint64 swapUsedBytes = 0;

    bool operator==(const MemoryInfo&) const = default;
};

// The processes running on this computer, read fresh on every call.
//
// Contract: every read blocks on the kernel's process files, and the process listings grow with the number of
// processes, so the callers run them on a worker thread. No state is kept besides where it reads: calls from several
// threads at once are safe. A process that ends during a read is left out, and an unreadable file gives empty fields;
// nothing is reported as an error.
class ProcessTable
{
public:
    virtual ~ProcessTable() = default;

    // Every process we can see, by ascending pid, kernel threads included.
    virtual QList<ProcessInfo> processes() const = 0;
    // One process read again, e.g. to make sure that a pid still names the process listed earlier (its start time
    // and command line) just before signalling it. Nothing once it has ended.
    virtual std::optional<ProcessInfo> process(qint64 pid) const = 0;
    // The sockets listening on the port; reads only the socket tables, cheap enough to poll.
    virtual QSet<quint64> listeningSockets(int port) const = 0;
    // The sockets listening on the port and the processes holding them; looks through every process's open files.
    virtual PortListeners listeners(int port) const = 0;
    // The processes holding a listening Unix socket bound to one of `paths`, as a file or under the same abstract name
    // (an X server and a message bus make both); looks through every process's open files once. A holder whose
    // descriptors we may not read is left out.
    virtual QSet<qint64> unixListeners(const QStringList& paths) const = 0;
    // The memory figures; zero where they cannot be read.
    virtual MemoryInfo memory() const = 0;
};
