#include "platform/X11Session.h"

#include "TestRegistry.h"
#include "doubles/RequiredTool.h"
#include "platform/ProcProcessTable.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace TestX11SessionFile {
namespace {
using namespace Qt::StringLiterals;
} // namespace

// The processes of a real X session (a private Xvfb the test launcher starts, and openbox started here).
class TestX11Session final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsEmpty("PAVONET_NO_XVFB"))
            PAVONET_SKIP_WITHOUT_TOOL(
                qPrintable(u"No X display for the session test: "_s + qEnvironmentVariable("PAVONET_NO_XVFB")));
    }

    void socketPathIsTheLocalDisplays_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("path");
        QTest::newRow("number") << u":1"_s << u"/tmp/.X11-unix/X1"_s;
        QTest::newRow("with a screen") << u":12.0"_s << u"/tmp/.X11-unix/X12"_s;
        QTest::newRow("unix") << u"unix:3"_s << u"/tmp/.X11-unix/X3"_s;
        QTest::newRow("over the network") << u"example.test:0"_s << QString();
        QTest::newRow("not a display") << u":x"_s << QString();
    }

    void socketPathIsTheLocalDisplays()
    {
        QFETCH(QString, display);
        QFETCH(QString, path);
        QCOMPARE(X11Session::socketPath(display), path);
    }

    // The X server is the process listening on the display's socket, and the window manager is found by the window it
    // made, under any name: openbox runs here as a copy of another name and sets no _NET_WM_PID on that window.
    void findsTheServerAndTheWindowManagerOfTheDisplay()
    {
        const ProcProcessTable table;
        const QSet<qint64> servers = table.unixListeners({ X11Session::socketPath() });
        // Xvfb, and while it compiles a keymap the programs it starts for that, which hold its sockets too.
        QVERIFY(std::any_of(servers.cbegin(), servers.cend(), [&table](qint64 pid) {
            const auto process = table.process(pid);
            return process && process->name == u"Xvfb"_s;
        }));

        QVERIFY(X11Session::managerPids().isEmpty());
        const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
        if (openbox.isEmpty())
            PAVONET_SKIP_WITHOUT_TOOL("openbox is not installed (package openbox)");
        QTemporaryDir dir;
        const QString renamed = dir.filePath(u"session-wm"_s);
        QVERIFY(QFile::copy(openbox, renamed));
        QProcess manager;
        manager.setProcessChannelMode(QProcess::MergedChannels);
        manager.start(renamed, { u"--sm-disable"_s });
        QVERIFY(manager.waitForStarted());
        const qint64 pid = manager.processId();
        // A manager that ends (another one holds the display, or the display went away) fails the test at once, in
        // its own words, rather than after the whole wait.
        QTRY_VERIFY(manager.state() != QProcess::Running || X11Session::managerPids() == QSet<qint64> { pid });
        QVERIFY2(manager.state() == QProcess::Running,
                 qPrintable(u"The window manager ended: "_s + QString::fromLocal8Bit(manager.readAll())));
        QCOMPARE(table.process(pid)->name, u"session-wm"_s);
        manager.terminate();
        QVERIFY(manager.waitForFinished(TestWait::timeoutMs));
        QCOMPARE(X11Session::managerPids(), QSet<qint64>());
    }
};

PAVONET_TEST_CLASS(TestX11Session)
} // namespace TestX11SessionFile
#include "TestX11Session.moc"
