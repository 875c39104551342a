#include "platform/ProcProcessTable.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>

#include <climits>
#include <unistd.h>

namespace {
constexpr char tcpListenState[] = "0A";
// The flag of net/unix that marks a socket accepting connections (__SO_ACCEPTCON).
constexpr uint unixListenFlag = 0x10000;
// Fields of `stat` counted from 1, as proc(5) does; the name (field 2) is cut off first, since it may hold spaces.
constexpr int firstFieldAfterName = 3;
constexpr int parentPidField = 4;
constexpr int startTimeField = 22;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString readLink(const QString& path)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof(buffer));
    return length > 0 ? QFile::decodeName(QByteArray(buffer, length)) : QString();
}

// The name between the first "(" and the last ")", and the parent and the start time among the fields after it.
bool readStat(const QByteArray& stat, ProcessInfo& info)
{
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    const qsizetype startTimeAt = startTimeField - firstFieldAfterName;
    bool ok = false;
    const quint64 startTime = fields.value(startTimeAt).toULongLong(&ok);
    if (!ok)
        return false;
    info.name = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
    info.startTime = startTime;
    info.parentPid = fields.value(parentPidField - firstFieldAfterName).toLongLong();
    return true;
}

// "Uid:" gives the real user id first; "VmRSS:" is in kB and missing for kernel threads.
bool readStatus(const QByteArray& status, ProcessInfo& info)
{
    bool hasUid = false;
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith("Uid:")) {
            info.uid = line.mid(4).simplified().split(' ').value(0).toUInt(&hasUid);
        } else if (line.startsWith("VmRSS:")) {
            bool ok = false;
            const qint64 kilobytes = line.mid(6).simplified().split(' ').value(0).toLongLong(&ok);
            info.residentBytes = ok ? kilobytes * 1024 : 0;
        }
    }
    return hasUid;
}

// NUL-separated; empty arguments inside the line are kept, the terminating NULs are not.
QStringList readArguments(const QByteArray& cmdline)
{
    QList<QByteArray> pieces = cmdline.split('\0');
    while (!pieces.isEmpty() && pieces.constLast().isEmpty())
        pieces.removeLast();
    QStringList arguments;
    arguments.reserve(pieces.size());
    for (const QByteArray& piece : std::as_const(pieces))
        arguments << QFile::decodeName(piece);
    return arguments;
}

// The inode of a descriptor link "socket:[<inode>]", else 0.
quint64 socketInode(const QString& target)
{
    if (!target.startsWith(QLatin1String("socket:[")) || !target.endsWith(QLatin1Char(']')))
        return 0;
    return target.mid(8, target.size() - 9).toULongLong();
}
} // namespace

ProcProcessTable::ProcProcessTable(QString root)
    : m_root(std::move(root))
{
}

QList<qint64> ProcProcessTable::pids() const
{
    QList<qint64> pids;
    for (const QString& name : QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (ok && pid > 0)
            pids << pid;
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

QList<ProcessInfo> ProcProcessTable::processes() const
{
    QList<ProcessInfo> list;
    for (const qint64 pid : pids()) {
        if (std::optional<ProcessInfo> info = process(pid))
            list << std::move(*info);
    }
    return list;
}

std::optional<ProcessInfo> ProcProcessTable::process(qint64 pid) const
{
    const QString folder = m_root + QLatin1Char('/') + QString::number(pid);
    ProcessInfo info;
    info.pid = pid;
    if (!readStat(readFile(folder + QStringLiteral("/stat")), info)
        || !readStatus(readFile(folder + QStringLiteral("/status")), info))
        return std::nullopt;
    info.arguments = readArguments(readFile(folder + QStringLiteral("/cmdline")));
    info.executable = readLink(folder + QStringLiteral("/exe"));
    info.workingDirectory = readLink(folder + QStringLiteral("/cwd"));
    return info;
}

QSet<quint64> ProcProcessTable::listeningSockets(int port) const
{
    QSet<quint64> inodes;
    for (const char* table : { "/net/tcp", "/net/tcp6" }) {
        const QList<QByteArray> lines = readFile(m_root + QLatin1String(table)).split('\n');
        // The first line names the columns.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
            if (fields.size() < 10 || fields.at(3) != tcpListenState)
                continue;
            const QByteArray& local = fields.at(1);
            bool portOk = false;
            const int localPort = local.mid(local.lastIndexOf(':') + 1).toInt(&portOk, 16);
            bool inodeOk = false;
            const quint64 inode = fields.at(9).toULongLong(&inodeOk);
            if (portOk && inodeOk && inode != 0 && localPort == port)
                inodes.insert(inode);
        }
    }
    return inodes;
}

PortListeners ProcProcessTable::listeners(int port) const
{
    PortListeners listeners;
    listeners.sockets = listeningSockets(port);
    listeners.holders = holders(listeners.sockets);
    return listeners;
}

QSet<qint64> ProcProcessTable::unixListeners(const QStringList& paths) const
{
    // Lines "Num RefCount Protocol Flags Type St Inode Path"; an abstract name is shown with "@" before it.
    QSet<QByteArray> names;
    for (const QString& path : paths) {
        names.insert(QFile::encodeName(path));
        names.insert('@' + QFile::encodeName(path));
    }
    QSet<quint64> sockets;
    const QList<QByteArray> lines = readFile(m_root + QStringLiteral("/net/unix")).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 8)
            continue;
        bool flagsOk = false;
        const uint flags = fields.at(3).toUInt(&flagsOk, 16);
        const QByteArray bound = fields.mid(7).join(' ');
        bool inodeOk = false;
        const quint64 inode = fields.at(6).toULongLong(&inodeOk);
        if (flagsOk && (flags & unixListenFlag) && inodeOk && inode != 0 && names.contains(bound))
            sockets.insert(inode);
    }
    const QMap<qint64, QSet<quint64>> held = holders(sockets);
    return QSet<qint64>(held.keyBegin(), held.keyEnd());
}

QMap<qint64, QSet<quint64>> ProcProcessTable::holders(const QSet<quint64>& sockets) const
{
    QMap<qint64, QSet<quint64>> holders;
    if (sockets.isEmpty())
        return holders;
    for (const qint64 pid : pids()) {
        const QString fdFolder = m_root + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/fd");
        // The links point at "socket:[...]", which is no file: only System lists such dangling links.
        for (const QString& fd : QDir(fdFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const quint64 inode = socketInode(readLink(fdFolder + QLatin1Char('/') + fd));
            if (inode != 0 && sockets.contains(inode))
                holders[pid].insert(inode);
        }
    }
    return holders;
}

MemoryInfo ProcProcessTable::memory() const
{
    // Lines "Key:   <n> kB"; a missing key reads as 0.
    QHash<QByteArray, quint64> kilobytes;
    for (const QByteArray& line : readFile(m_root + QStringLiteral("/meminfo")).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        bool ok = false;
        const quint64 value = line.mid(colon + 1).simplified().split(' ').value(0).toULongLong(&ok);
        if (ok)
            kilobytes.insert(line.left(colon), value);
    }
    MemoryInfo memory;
    memory.totalBytes = kilobytes.value("MemTotal") * 1024;
    const quint64 swapTotal = kilobytes.value("SwapTotal");
    const quint64 swapFree = kilobytes.value("SwapFree");
    memory.swapUsedBytes = swapTotal > swapFree ? (swapTotal - swapFree) * 1024 : 0;
    return memory;
}
