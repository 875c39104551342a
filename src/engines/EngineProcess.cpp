#include "engines/EngineProcess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

EngineProcess::EngineProcess(const EngineLaunch& launch, QObject* parent)
    : QObject(parent)
{
    m_process.setProgram(launch.program);
    m_process.setArguments(launch.arguments);
    m_process.setWorkingDirectory(launch.workingDirectory);
    m_process.setProcessEnvironment(launch.environment);
    m_process.setStandardErrorFile(QProcess::nullDevice());

    const pid_t application = ::getpid();
    m_process.setChildProcessModifier([application] {
        // Runs in the child between fork and exec, so only async-signal-safe calls. The application ignores SIGPIPE
        // and the child would inherit that; the engine gets the default back. If the application dies, even by a
        // crash, the kernel kills the engine; the ppid check closes the race with a parent that died before prctl.
        ::signal(SIGPIPE, SIG_DFL);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != application)
            ::_exit(127);
    });

    connect(&m_process, &QProcess::readyReadStandardOutput, this, &EngineProcess::readOutput);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit failedToStart(m_process.errorString());
        else if (error == QProcess::WriteError)
            emit writeFailed(m_process.errorString());
    });
    connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus exitStatus) {
        readOutput();
        emit ended(exitCode, exitStatus);
    });
}

EngineProcess::~EngineProcess()
{
    // QProcess would block in its destructor for a child that is still alive; end it first, quietly.
    disconnect(&m_process, nullptr, this, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

void EngineProcess::start()
{
    m_process.start(QIODevice::ReadWrite);
}

bool EngineProcess::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

qint64 EngineProcess::processId() const
{
    return m_process.processId();
}

QString EngineProcess::write(const QByteArray& bytes)
{
    if (!isRunning())
        return QStringLiteral("the engine is not running");
    if (m_process.write(bytes) != bytes.size())
        return m_process.errorString();
    return {};
}

void EngineProcess::terminate()
{
    m_process.terminate();
}

void EngineProcess::kill()
{
    m_process.kill();
}

bool EngineProcess::waitForEnd(int msecs)
{
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(msecs);
}

void EngineProcess::readOutput()
{
    const QByteArray chunk = m_process.readAllStandardOutput();
    if (chunk.isEmpty())
        return;
    const QList<QByteArray> lines = m_lines.feed(chunk);
    const int dropped = m_lines.takeDroppedLines();
    if (!lines.isEmpty() || dropped > 0)
        emit outputRead(lines, dropped);
}
