#include "engines/EngineProcess.h"

#include "platform/ChildProcess.h"

namespace {
constexpr qsizetype errorTailBytes = 4096;
constexpr qsizetype errorLineChars = 300;
} // namespace

EngineProcess::EngineProcess(const EngineLaunch& launch, QObject* parent)
    : QObject(parent)
    , m_databasePath(launch.databasePath)
{
    m_process.setProgram(launch.program);
    m_process.setArguments(launch.arguments);
    m_process.setWorkingDirectory(launch.workingDirectory);
    m_process.setProcessEnvironment(launch.environment);
    ChildProcess::tieToApplication(m_process, ChildProcess::Group::Own);

    connect(&m_process, &QProcess::readyReadStandardOutput, this, &EngineProcess::readOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &EngineProcess::readErrors);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit failedToStart(m_process.errorString());
        else if (error == QProcess::WriteError)
            emit writeFailed(m_process.errorString());
    });
    connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus exitStatus) {
        readOutput();
        readErrors();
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
    if (!ChildProcess::mayStartDatabaseClient(m_databasePath)) {
        emit failedToStart(QStringLiteral("the database file is gone"));
        return;
    }
    m_process.start(QIODevice::ReadWrite);
    // At once rather than on started(): a stop of the database's clients in between must reach this engine too.
    ChildProcess::registerDatabaseClient(m_process, m_databasePath);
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

QString EngineProcess::lastErrorLine() const
{
    const QList<QByteArray> lines = m_errorTail.trimmed().split('\n');
    const QString line = QString::fromUtf8(lines.last()).trimmed();
    return line.size() > errorLineChars ? line.left(errorLineChars) + QStringLiteral("…") : line;
}

void EngineProcess::readErrors()
{
    // Read to the end however much comes, so that a chatty engine never blocks on a full pipe.
    m_errorTail += m_process.readAllStandardError();
    if (m_errorTail.size() > errorTailBytes)
        m_errorTail = m_errorTail.right(errorTailBytes);
}

void EngineProcess::readOutput()
{
    const QByteArray chunk = m_process.readAllStandardOutput();
    if (chunk.isEmpty())
        return;
    m_wroteOutput = true;
    const QList<QByteArray> lines = m_lines.feed(chunk);
    const int dropped = m_lines.takeDroppedLines();
    if (!lines.isEmpty() || dropped > 0)
        emit outputRead(lines, dropped);
}
