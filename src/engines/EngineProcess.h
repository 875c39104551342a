#pragma once

#include "engines/EngineLineSplitter.h"

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// How one engine is launched: executable, arguments, working folder, the whole environment and the database file it
// works on (none: not one of the database's clients).
struct EngineLaunch
{
    QString program;
    QStringList arguments;
    QString workingDirectory;
    QProcessEnvironment environment;
    QString databasePath {};
};

// One launched engine child: its standard output cut into lines, its standard input written without blocking, and
// its end. Of its standard error only the last few kilobytes are kept, to say why a runtime could not start. The
// child is killed when the application dies, however it dies, and leads a process group of its own, so that stopping
// the database's clients also ends the tools it runs.
class EngineProcess final : public QObject
{
    Q_OBJECT

public:
    EngineProcess(const EngineLaunch& launch, QObject* parent = nullptr);
    ~EngineProcess() override;

    // Starts nothing, and reports a failed start, once the database's clients were stopped.
    void start();
    // Starting or running.
    bool isRunning() const;
    qint64 processId() const;

    // Queues the bytes for the engine's standard input; the reason when that is not possible, else empty.
    [[nodiscard]] QString write(const QByteArray& bytes);
    void terminate();
    void kill();
    // Blocks; only for the shutdown, when the event loop has ended.
    bool waitForEnd(int msecs);

    // Whether the child ever wrote to its standard output: a runtime that rejects its command line never does.
    bool wroteOutput() const { return m_wroteOutput; }
    // The last line the child wrote to its standard error, shortened; empty when it wrote none.
    QString lastErrorLine() const;

signals:
    // The complete lines of one read, in order; droppedLines counts over-long lines that were thrown away.
    void outputRead(const QList<QByteArray>& lines, int droppedLines);
    void failedToStart(const QString& reason);
    // A queued write could not be delivered later, e.g. because the engine closed its input.
    void writeFailed(const QString& reason);
    void ended(int exitCode, QProcess::ExitStatus exitStatus);

private:
    void readOutput();

    void readErrors();

    QProcess m_process;
    QString m_databasePath;
    EngineLineSplitter m_lines;
    bool m_wroteOutput = false;
    QByteArray m_errorTail;
};
