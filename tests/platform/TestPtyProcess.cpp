#include "platform/PtyProcess.h"

#include "TestRegistry.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>

namespace {
using namespace Qt::StringLiterals;

// Collects everything the child prints.
struct Output
{
    explicit Output(PtyProcess& pty)
    {
        QObject::connect(&pty, &PtyProcess::received, &pty, [this](const QByteArray& bytes) { text += bytes; });
    }
    QByteArray text;
};

PtyProcess::Launch shell(const QString& program, const QString& script)
{
    PtyProcess::Launch launch;
    launch.program = program;
    launch.arguments = { u"-c"_s, script };
    launch.environment = { u"PATH=/usr/bin:/bin"_s, u"TERM=xterm-256color"_s };
    return launch;
}

// A process that is gone and reaped: not even a zombie is left under /proc.
bool gone(qint64 pid)
{
    return !QFile::exists(u"/proc/%1"_s.arg(pid));
}
} // namespace

class TestPtyProcess final : public QObject
{
    Q_OBJECT

private slots:
    void lineRoundTripsThroughRealShells_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("sh") << u"/bin/sh"_s;
        QTest::newRow("bash") << u"/bin/bash"_s;
    }

    void lineRoundTripsThroughRealShells()
    {
        QFETCH(QString, program);
        PtyProcess pty;
        Output output(pty);
        QSignalSpy finished(&pty, &PtyProcess::finished);
        QVERIFY(pty.start(shell(program, u"read line; echo \"got:$line\""_s)).ok());
        pty.write("héllo\n");
        QTRY_VERIFY(output.text.contains("got:h\xc3\xa9llo"));
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!pty.isRunning());
        QVERIFY(gone(pty.pid()));
    }

    void typedAheadTextLargerThanThePtyArrivesWholeAndInOrder()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"typed"_s);
        QByteArray typed;
        for (int line = 0; typed.size() < 300000; ++line)
            typed += QByteArray::number(line).rightJustified(8, '0') + QByteArray(90, 'x') + '\n';
        PtyProcess pty;
        QSignalSpy finished(&pty, &PtyProcess::finished);
        QVERIFY(pty.start(shell(u"/bin/sh"_s, u"head -c %1 > '%2'"_s.arg(typed.size()).arg(file))).ok());
        // All of it at once, long before the child reads: the pty takes a few KiB, the queue the rest.
        pty.write(typed.left(1000));
        pty.write(typed.mid(1000));
        QVERIFY(pty.pendingWriteBytes() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 20000);
        QFile out(file);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), typed);
    }

    void childSeesTheNewSize()
    {
        PtyProcess pty;
        Output output(pty);
        PtyProcess::Launch launch = shell(u"/bin/sh"_s, u"stty size; read x; stty size"_s);
        launch.rows = 30;
        launch.cols = 100;
        QVERIFY(pty.start(launch).ok());
        QTRY_VERIFY(output.text.contains("30 100"));
        pty.resize(41, 132);
        pty.write("\n");
        QTRY_VERIFY(output.text.contains("41 132"));
    }

    void passwordPromptCountsAsHiddenInput()
    {
        PtyProcess pty;
        Output output(pty);
        QVERIFY(pty.start(shell(u"/bin/bash"_s, u"echo ready; read -s secret; echo \"len=${#secret}\""_s)).ok());
        QTRY_VERIFY(pty.inputHidden());
        pty.write("hunter2\n");
        QTRY_VERIFY(output.text.contains("len=7"));
        QVERIFY(!output.text.contains("hunter2"));
    }

    void terminateEndsAndReapsTheChild_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("ends on hang-up") << u"while :; do sleep 1; done"_s;
        // Needs SIGKILL after the grace period.
        QTest::newRow("ignores HUP and TERM") << u"trap '' HUP TERM; while :; do sleep 1; done"_s;
    }

    void terminateEndsAndReapsTheChild()
    {
        QFETCH(QString, script);
        PtyProcess pty;
        QSignalSpy finished(&pty, &PtyProcess::finished);
        Output output(pty);
        QVERIFY(pty.start(shell(u"/bin/sh"_s, u"echo up; "_s + script)).ok());
        QTRY_VERIFY(output.text.contains("up"));
        pty.terminate();
        QVERIFY(!pty.isRunning());
        pty.write("dropped\n");
        QCOMPARE(pty.pendingWriteBytes(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
        QVERIFY(gone(pty.pid()));
    }

    void childOfADestroyedPtyIsStillReaped()
    {
        qint64 pid = 0;
        {
            PtyProcess pty;
            Output output(pty);
            QVERIFY(pty.start(shell(u"/bin/sh"_s, u"echo up; while :; do sleep 1; done"_s)).ok());
            QTRY_VERIFY(output.text.contains("up"));
            pid = pty.pid();
        }
        QTRY_VERIFY_WITH_TIMEOUT(gone(pid), 15000);
    }

    void programThatCannotRunSaysSoOnTheTerminal()
    {
        PtyProcess pty;
        Output output(pty);
        QSignalSpy finished(&pty, &PtyProcess::finished);
        PtyProcess::Launch launch;
        launch.program = u"/nonexistent/shell"_s;
        QVERIFY(pty.start(launch).ok());
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(WEXITSTATUS(finished.first().first().toInt()), 127);
        QTRY_VERIFY(output.text.contains("cannot run the shell"));
    }
};

PAVONET_TEST_CLASS(TestPtyProcess)
#include "TestPtyProcess.moc"
