#pragma once

#include "base/WorkerRead.h"

#include <QObject>
#include <QString>

class ProcessTable;
class QProcess;
class Scheduler;

// The MCP server: one child process for the whole application that serves external agents over HTTP on a loopback
// port and works on the shared database. The application never talks to it; it frees the port, launches it, keeps
// it alive with growing restart delays (no limit) and stops it. It leads a process group of its own and is one of the
// database's clients: once those are stopped (the file went away), it is neither launched nor restarted again. The
// engine manager owns one and forwards to it.
class McpServerProcess final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int mcpPort READ mcpPort NOTIFY mcpPortChanged)
    Q_PROPERTY(bool mcpRunning READ mcpRunning NOTIFY mcpRunningChanged)
    Q_PROPERTY(bool mcpStarting READ mcpStarting NOTIFY mcpStartingChanged)
    Q_PROPERTY(QString mcpError READ mcpError NOTIFY mcpErrorChanged)

public:
    static constexpr int defaultPort = 8765;
    static constexpr const char* portVariable = "PAVONET_MCP_PORT";
    // The port of every start that does not restart a running server: $PAVONET_MCP_PORT when it holds a port number
    // (tests run their own), else defaultPort.
    static int configuredPort();
    // An unrequested end after at least this much uptime starts the restart delays again from the shortest.
    static constexpr qint64 stableUptimeMs = 60'000;

    // `nodePath` and `engineDir` are the runtime and the engine folder the engines use ("/usr/bin/env" runs "node"
    // from PATH); `databasePath` is the database file the server works on. `processes` finds a stale server on the
    // port before each launch; without it (tests) the port is not looked at. It must outlive this object and a port
    // check it may leave running (the application's shutdown waits for those).
    McpServerProcess(QString nodePath, QString engineDir, QString databasePath, const ProcessTable* processes,
                     Scheduler& scheduler, QObject* parent = nullptr);
    // A server still running is killed with its QProcess; a port check still running launches nothing.
    ~McpServerProcess() override;

    int mcpPort() const { return m_port; }
    bool mcpRunning() const { return m_running; }
    bool mcpStarting() const { return m_starting; }
    // "http://127.0.0.1:<port>/mcp".
    QString mcpURL() const;
    QString scriptPath() const;
    // Why the last launch failed or the server last ended on its own, for the user; emptied by a stop and by the
    // next server that starts, so it stands whenever the server is down after a failure.
    QString mcpError() const { return m_error; }

    // Frees the port from a stale server of ours, then launches; nothing happens while a server runs or starts.
    void startUnifiedMCP(int port);
    // Stops the server until the next start request and cancels a pending restart.
    void stopUnifiedMCP();

signals:
    void mcpPortChanged(int port);
    void mcpRunningChanged(bool running);
    void mcpStartingChanged(bool starting);
    void mcpErrorChanged(const QString& error);

private:
    void launch();
    // Whether the database's clients were stopped; then says so as the server's error.
    bool refusedForGoneDatabase();
    void handleStarted(QProcess* process);
    void handleFailedToStart(QProcess* process);
    // `exitCode` is -1 after a crash.
    void handleFinished(QProcess* process, int exitCode);
    void scheduleRestart();
    void cancelRestart();
    void setPort(int port);
    void setRunning(bool running);
    void setStarting(bool starting);
    void setError(const QString& error);

    QString m_nodePath;
    QString m_engineDir;
    QString m_databasePath;
    const ProcessTable* m_processes;
    Scheduler& m_scheduler;

    int m_port = configuredPort();
    bool m_running = false;
    bool m_starting = false;
    bool m_intentionalStop = false;
    int m_restartAttempts = 0;
    qint64 m_startedAtMs = 0;
    // The current server; stopped predecessors stay children of this object until they end.
    QProcess* m_process = nullptr;
    quint64 m_restartTask = 0;
    QString m_error;
    // The end of the current server's standard error, where the runtime says why it stopped.
    QByteArray m_errorTail;
    // A stop drops the check, so a port check that a stop overtook launches nothing.
    WorkerRead m_portCheck { this };
};
