#include "doubles/PrivatePulseServer.h"

#include "TestWait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <optional>

PrivatePulseServer::PrivatePulseServer()
{
    m_hadServer = qEnvironmentVariableIsSet("PULSE_SERVER");
    m_previousServer = qgetenv("PULSE_SERVER");
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()) {
        m_failure = QStringLiteral("pulseaudio or pactl is not installed (scripts/install-deps --tests installs them "
                                   "where no other sound server is)");
        return;
    }
    const QString runtime = m_dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime + QStringLiteral("/pulse"));
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    // -n: no default configuration (no sound cards, no autospawn of anything); root needs nothing more in user mode.
    m_daemon.start(
        program,
        { QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
          QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
          QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1"),
          QStringLiteral("--load=module-null-sink sink_name=callsink"),
          QStringLiteral("--load=module-null-sink sink_name=micsink"), QStringLiteral("--load=module-always-sink") });
    if (!m_daemon.waitForStarted(TestWait::timeoutMs)) {
        m_failure = QStringLiteral("pulseaudio did not start: ") + m_daemon.errorString();
        return;
    }
    qputenv("PULSE_SERVER", serverAddress().toUtf8());
    const QDeadlineTimer deadline(TestWait::timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_daemon.state() != QProcess::Running)
            break;
        QProcess::execute(QStringLiteral("pactl"), { QStringLiteral("set-default-sink"), QStringLiteral("callsink") });
        QProcess::execute(QStringLiteral("pactl"),
                          { QStringLiteral("set-default-source"), QStringLiteral("micsink.monitor") });
        QProcess info;
        info.start(QStringLiteral("pactl"), { QStringLiteral("info") });
        const bool answered = info.waitForFinished(3000) && info.exitCode() == 0;
        const QByteArray out = info.readAllStandardOutput();
        if (answered && out.contains("Default Sink: callsink") && out.contains("Default Source: micsink.monitor"))
            return;
        QThread::msleep(100);
    }
    m_failure = QStringLiteral("pulseaudio did not answer: ") + QString::fromLocal8Bit(m_daemon.readAll().right(500));
}

PrivatePulseServer::~PrivatePulseServer()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    if (m_hadServer)
        qputenv("PULSE_SERVER", m_previousServer);
    else
        qunsetenv("PULSE_SERVER");
}

QString PrivatePulseServer::serverAddress() const
{
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("run/pulse/native"));
}

namespace {
// Runs pactl against the private server; its standard output, or none when it failed.
std::optional<QByteArray> pactl(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("pactl"), arguments);
    if (!tool.waitForFinished(TestWait::timeoutMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}
} // namespace

bool PrivatePulseServer::play(const QString& file, const QString& sink)
{
    // From the server's sample cache the whole sound is in the server before it starts; it plays on the sink's own
    // clock, which a late wake-up of the server makes up for by mixing more at once.
    const QString sample = QStringLiteral("played-%1").arg(++m_samples);
    if (!pactl({ QStringLiteral("upload-sample"), file, sample })
        || !pactl({ QStringLiteral("play-sample"), sample, sink }))
        return false;
    // A sample plays as an input of the sink, which goes once the sample has played.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        const std::optional<QByteArray> inputs
            = pactl({ QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs") });
        if (!inputs)
            return false;
        if (inputs->trimmed().isEmpty())
            return true;
        QThread::msleep(50);
    }
    return false;
}
