#include "system/ResourceMonitor.h"

#include "base/Scheduler.h"
#include "platform/ProcProcessTable.h"
#include "platform/X11Session.h"

#include <QHash>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
using namespace Qt::StringLiterals;

// init and systemd; X servers, Wayland compositors, X window managers and compositing managers; the message bus;
// sound servers; display managers; sshd; and this application. The kernel's name is cut to 15 bytes.
const QSet<QString>& protectedNames()
{
    static const QSet<QString> names {
        u"init"_s,        u"systemd"_s,        u"Xorg"_s,         u"Xwayland"_s,
        u"X"_s,           u"Xvfb"_s,           u"Xvnc"_s,         u"Xtigervnc"_s,
        u"Xtightvnc"_s,   u"Xephyr"_s,         u"Xnest"_s,        u"Xdummy"_s,
        u"gnome-shell"_s, u"mutter"_s,         u"kwin_wayland"_s, u"kwin_x11"_s,
        u"plasmashell"_s, u"sway"_s,           u"weston"_s,       u"Hyprland"_s,
        u"wayfire"_s,     u"labwc"_s,          u"river"_s,        u"niri"_s,
        u"openbox"_s,     u"xfwm4"_s,          u"metacity"_s,     u"marco"_s,
        u"muffin"_s,      u"cinnamon"_s,       u"compiz"_s,       u"i3"_s,
        u"awesome"_s,     u"bspwm"_s,          u"dwm"_s,          u"fluxbox"_s,
        u"blackbox"_s,    u"icewm"_s,          u"jwm"_s,          u"fvwm"_s,
        u"fvwm3"_s,       u"herbstluftwm"_s,   u"xmonad"_s,       u"enlightenment"_s,
        u"budgie-wm"_s,   u"gala"_s,           u"picom"_s,        u"compton"_s,
        u"xcompmgr"_s,    u"dbus-daemon"_s,    u"dbus-broker"_s,  u"dbus-broker-lau"_s,
        u"pipewire"_s,    u"pipewire-pulse"_s, u"wireplumber"_s,  u"pulseaudio"_s,
        u"gdm"_s,         u"gdm3"_s,           u"sddm"_s,         u"lightdm"_s,
        u"sshd"_s,        u"pavonet"_s,
    };
    return names;
}

// The socket paths and abstract names of a D-Bus address; several addresses are separated by ";", their keys by ","
// and values are %-escaped.
QStringList busSockets(const QString& address)
{
    QStringList sockets;
    for (const QString& one : address.split(u';', Qt::SkipEmptyParts)) {
        if (!one.startsWith(u"unix:"_s))
            continue;
        for (const QString& pair : one.mid(5).split(u',', Qt::SkipEmptyParts)) {
            const QString key = pair.section(u'=', 0, 0);
            const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(pair.section(u'=', 1).toUtf8()));
            if (value.isEmpty())
                continue;
            if (key == u"path"_s || key == u"abstract"_s)
                sockets << value;
        }
    }
    return sockets;
}

QString commandOf(const ProcessInfo& process)
{
    if (!process.executable.isEmpty())
        return process.executable;
    // Another user's program is unreadable; a first argument that is a path still names it, one rewritten into a
    // title ("sshd: ana [priv]") does not.
    const QString first = process.arguments.value(0);
    if (first.startsWith(u'/'))
        return first;
    return process.name;
}

quint64 physicalMemoryFallback()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) : 0;
}
} // namespace

ResourceMonitor::ResourceMonitor(QObject* parent)
    : ResourceMonitor(std::make_unique<ProcProcessTable>(), parent)
{
}

ResourceMonitor::ResourceMonitor(std::unique_ptr<ProcessTable> table, QObject* parent)
    : ResourceMonitor(*table, Scheduler::system(), parent)
{
    m_ownTable = std::move(table);
}

ResourceMonitor::ResourceMonitor(const ProcessTable& table, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_table(table)
    , m_scheduler(scheduler)
    , m_timer(new QTimer(this))
{
    m_snapshot.physicalMemoryBytes = physicalMemoryFallback();
    m_timer->setInterval(refreshIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &ResourceMonitor::refresh);
}

void ResourceMonitor::start()
{
    if (!m_capture.running())
        launchCapture();
    m_timer->start();
}

void ResourceMonitor::refresh()
{
    if (m_capture.running())
        return;
    launchCapture();
}

void ResourceMonitor::launchCapture()
{
    const ProcessTable* table = &m_table;
    const qint64 ownPid = ::getpid();
    const uint ownUid = ::getuid();
    // The running state and the published snapshot change in the same step.
    m_capture.start([table, keepAlive = m_ownTable, ownPid, ownUid] { return capture(*table, ownPid, ownUid); },
                    [this](const Result<ResourceSnapshot>& result) {
                        if (!result.ok()) {
                            m_lastError = result.error();
                            qWarning().noquote() << "ResourceMonitor.refresh:" << result.error();
                            return;
                        }
                        m_lastError.reset();
                        m_snapshot = result.value();
                        emit snapshotChanged();
                    });
}

ResourceProcessRow ResourceMonitor::rowOf(const ProcessInfo& process, qint64 ownPid, uint ownUid)
{
    ResourceProcessRow row;
    row.pid = process.pid;
    row.rssKB = process.residentBytes / 1024;
    row.command = commandOf(process);
    row.arguments = process.arguments.isEmpty() ? row.command : process.arguments.join(u' ');
    row.startTime = process.startTime;
    row.uid = process.uid;
    row.isOwn = process.pid == ownPid;
    row.isProtected = process.pid == ownPid || process.pid < 2 || process.uid != ownUid || isProtectedName(process.name)
        || isProtectedName(row.name());
    return row;
}

QList<ResourceProcessRow> ResourceMonitor::processRows(const QList<ProcessInfo>& processes, qint64 ownPid, uint ownUid,
                                                       const QSet<qint64>& session)
{
    QHash<qint64, qint64> parents;
    for (const ProcessInfo& process : processes)
        parents.insert(process.pid, process.parentPid);
    const auto descendsFromUs = [&parents, ownPid](qint64 pid) {
        // Bounded: a table read while processes come and go may hold a cycle of reused pids.
        for (int depth = 0; depth < 64 && pid > 1; ++depth) {
            pid = parents.value(pid);
            if (pid == ownPid)
                return true;
        }
        return false;
    };
    QList<ResourceProcessRow> rows;
    for (const ProcessInfo& process : processes) {
        ResourceProcessRow row = rowOf(process, ownPid, ownUid);
        row.isOwn = row.isOwn || descendsFromUs(process.pid);
        row.isProtected = row.isProtected || session.contains(process.pid);
        if (row.rssKB > 0)
            rows << std::move(row);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ResourceProcessRow& a, const ResourceProcessRow& b) { return a.rssKB > b.rssKB; });
    return rows;
}

bool ResourceMonitor::isProtectedName(const QString& name)
{
    return protectedNames().contains(name);
}

QSet<qint64> ResourceMonitor::sessionPids(const ProcessTable& table, const QString& display, const QString& busAddress)
{
    QSet<qint64> pids = X11Session::managerPids(display);
    QStringList sockets = busSockets(busAddress);
    if (const QString server = X11Session::socketPath(display); !server.isEmpty())
        sockets << server;
    return pids.unite(table.unixListeners(sockets));
}

Result<ResourceSnapshot> ResourceMonitor::capture(const ProcessTable& table, qint64 ownPid, uint ownUid)
{
    const QSet<qint64> session
        = sessionPids(table, qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    const QList<ResourceProcessRow> rows = processRows(table.processes(), ownPid, ownUid, session);
    // Our own process always has memory, so an empty list means the table could not be read.
    if (rows.isEmpty())
        return Failure { u"Reading the process table failed: no process with memory was found"_s };
    const MemoryInfo memory = table.memory();
    ResourceSnapshot snapshot;
    snapshot.physicalMemoryBytes = memory.totalBytes > 0 ? memory.totalBytes : physicalMemoryFallback();
    snapshot.pageSize = ResourceSnapshot::defaultPageSize;
    snapshot.compressorPages = qint64(memory.swapUsedBytes / snapshot.pageSize);
    snapshot.compressorBytes = quint64(snapshot.compressorPages) * snapshot.pageSize;
    snapshot.topProcesses = rows.mid(0, topProcessLimit);
    for (const ResourceProcessRow& row : rows) {
        const QString haystack = row.haystack();
        snapshot.localClaudeCount += haystack.contains(u"claude"_s) ? 1 : 0;
        snapshot.codexCount += haystack.contains(u"codex"_s) ? 1 : 0;
        snapshot.nodeCount += row.name().toLower() == u"node"_s ? 1 : 0;
    }
    snapshot.updatedAt = QDateTime::currentDateTimeUtc();
    return snapshot;
}

bool ResourceMonitor::terminate(const ResourceProcessRow& row)
{
    if (row.isProtected)
        return false;
    m_scheduler.schedule(refreshAfterTerminateMs, this, [this] { refresh(); });
    // pid_t is 32 bits; 0 and -1 would signal whole process groups.
    if (row.pid < 2 || row.pid > std::numeric_limits<pid_t>::max())
        return false;
    const qint64 ownPid = ::getpid();
    const uint ownUid = ::getuid();
    // The row may be seconds old and the dialog may have stayed open: the pid must still name the same process.
    const std::optional<ProcessInfo> now = m_table.process(row.pid);
    if (!now) {
        qInfo("ResourceMonitor.terminate: pid %lld has ended", row.pid);
        return false;
    }
    const ResourceProcessRow current = rowOf(*now, ownPid, ownUid);
    if (current.isProtected || current.startTime != row.startTime || current.arguments != row.arguments
        || current.uid != row.uid) {
        qWarning("ResourceMonitor.terminate: pid %lld now names another process; not signalled", row.pid);
        return false;
    }
    if (::kill(pid_t(row.pid), SIGTERM) != 0) {
        qWarning("ResourceMonitor.terminate: SIGTERM to pid %lld failed: %s", row.pid, strerror(errno));
        return false;
    }
    qInfo("ResourceMonitor.terminate: SIGTERM sent to pid %lld", row.pid);
    return true;
}
