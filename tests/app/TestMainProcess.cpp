#include "TestRegistry.h"

#include <QProcess>
#include <QtTest>

namespace {
// The real application binary, headless, without a session bus (no secret service, no portal).
class AppProcess final
{
public:
    explicit AppProcess(const QStringList& arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
        m_process.start(QStringLiteral(PAVONET_BIN), arguments);
    }
    ~AppProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QProcess& process() { return m_process; }
    QString output() const { return QString::fromUtf8(m_output); }

private:
    QProcess m_process;
    QByteArray m_output;
};

const QString windowShown = QStringLiteral("PavonetApp.start: main window shown");
} // namespace

class TestMainProcess final : public QObject
{
    Q_OBJECT

private slots:
    void secondStartForwardsItsUrlToTheRunningInstance()
    {
        AppProcess primary;
        QTRY_VERIFY_WITH_TIMEOUT(primary.output().contains(windowShown), 30000);

        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(PAVONET_BIN), { QStringLiteral("qorv-companion://auth?code=secret-code-1") });
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(!second.readAll().contains("main window shown"), "the second start opened a window");

        // No sign-in was started by the running instance, so the callback is refused, and its code is not logged.
        QTRY_VERIFY_WITH_TIMEOUT(primary.output().contains(QStringLiteral("SessionStore.handleCallback")), 10000);
        QVERIFY(!primary.output().contains(QStringLiteral("secret-code-1")));
    }

    void terminationSignalRunsTheOrderlyShutdown()
    {
        AppProcess app;
        QTRY_VERIFY_WITH_TIMEOUT(app.output().contains(windowShown), 30000);
        app.process().terminate();
        QVERIFY(app.process().waitForFinished(30000));
        QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process().exitCode(), 0);

        const QString out = app.output();
        const qsizetype shutdown = out.indexOf(QStringLiteral("AppDelegate.applicationWillTerminate"));
        const qsizetype recording = out.indexOf(QStringLiteral("CallRecorder.stopForQuit"));
        const qsizetype engines = out.indexOf(QStringLiteral("EngineManager.stopAll"));
        QVERIFY2(shutdown >= 0 && recording > shutdown && engines > recording, qPrintable(out));
    }
};

PAVONET_TEST_CLASS(TestMainProcess)
#include "TestMainProcess.moc"
