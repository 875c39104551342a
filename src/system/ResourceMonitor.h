#pragma once

#include "base/Result.h"
#include "base/WorkerRead.h"
#include "system/ResourceSnapshot.h"

#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

class ProcessTable;
class QTimer;
class Scheduler;
struct ProcessInfo;

// The one process and memory watch of the run: a snapshot every 8 s, taken on a worker from the process table,
// never two at once; and the SIGTERM of a process the RAM tab lists. Everything but the capture runs on the GUI
// thread.
class ResourceMonitor final : public QObject
{
    Q_OBJECT

public:
    static constexpr int refreshIntervalMs = 8000;
    static constexpr int refreshAfterTerminateMs = 800;
    static constexpr int topProcessLimit = 12;

    // Watches this computer's /proc.
    explicit ResourceMonitor(QObject* parent = nullptr);
    // `table` must outlive the monitor and a capture it leaves running (the application's shutdown waits for
    // those); the delayed refresh after a termination runs on `scheduler`.
    ResourceMonitor(const ProcessTable& table, Scheduler& scheduler, QObject* parent = nullptr);

    // Before the first capture: the installed memory, nothing else, and an invalid capture time.
    const ResourceSnapshot& snapshot() const { return m_snapshot; }
    // Why the last capture failed; none after a good one. Diagnostics only.
    const std::optional<QString>& lastError() const { return m_lastError; }
    bool isRefreshing() const { return m_capture.running(); }

    // A capture now (unless one runs) and the 8 s rhythm restarted from now; repeat calls keep one timer.
    void start();
    // One capture; dropped, not queued, while another runs.
    void refresh();
    // SIGTERM to the row's process, only when it is not protected, belongs to this user and is still the process
    // the row showed (same start time and command line: pids are reused). True when the signal was delivered. A
    // refresh follows 0.8 s later unless the row was protected.
    bool terminate(const ResourceProcessRow& row);

    // The rows of the processes with resident memory, largest first (ties keep pid order), marked protected by the
    // rules above; the processes of `session` (sessionPids()) are protected too.
    static QList<ResourceProcessRow> processRows(const QList<ProcessInfo>& processes, qint64 ownPid, uint ownUid,
                                                 const QSet<qint64>& session = {});
    static ResourceProcessRow rowOf(const ProcessInfo& process, qint64 ownPid, uint ownUid);
    // System processes of a Linux desktop, by the kernel's name or the program's file name (exact case).
    static bool isProtectedName(const QString& name);
    // The processes that hold the desktop session up whatever they are called: the X server listening on the socket
    // of `display`, the window and compositing managers that display names, and the message bus listening at
    // `busAddress` (a D-Bus address, "unix:path=..." or "unix:abstract=...").
    static QSet<qint64> sessionPids(const ProcessTable& table, const QString& display, const QString& busAddress);
    // A snapshot, the processes of this session ($DISPLAY, $DBUS_SESSION_BUS_ADDRESS) protected.
    static Result<ResourceSnapshot> capture(const ProcessTable& table, qint64 ownPid, uint ownUid);

signals:
    void snapshotChanged();

private:
    ResourceMonitor(std::unique_ptr<ProcessTable> table, QObject* parent);
    void launchCapture();

    // Shared with a capture still running, which may outlive the monitor.
    std::shared_ptr<const ProcessTable> m_ownTable;
    const ProcessTable& m_table;
    Scheduler& m_scheduler;
    QTimer* m_timer;
    ResourceSnapshot m_snapshot;
    std::optional<QString> m_lastError;
    WorkerRead m_capture { this };
};
