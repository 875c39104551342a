#include "platform/PtyProcess.h"

#include "platform/SessionSweep.h"

#include "TestRegistry.h"
#include "doubles/ProcessEnded.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <vector>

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

// A shell and a job of its that both ignore the hang-up and SIGTERM; they write their pids to `folder`/shell and
// `folder`/job, then the shell prints "up". With job control (`set -m`) the job gets a process group of its own.
QString stubbornSession(const QString& folder, bool jobControl)
{
    return u"trap '' HUP TERM; %1(exec sleep 600) & echo $! > '%2/job'; echo $$ > '%2/shell'; echo up; "
           "while :; do sleep 1; done"_s.arg(jobControl ? u"set -m; "_s : QString(), folder);
}

qint64 pidIn(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll().trimmed().toLongLong() : 0;
}

// A program with a session of its own (`setsid sleep`), as one that was given the pid of a terminal's shell that has
// gone: its pid is its session's id. Killed when the test ends.
struct Bystander
{
    Bystander()
    {
        process.start(u"setsid"_s, { u"sleep"_s, u"600"_s });
        if (process.waitForStarted())
            pid = pid_t(process.processId());
    }
    ~Bystander()
    {
        process.kill();
        process.waitForFinished();
    }
    // Its session is its pid once setsid has run sleep.
    bool ready() const
    {
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> fields = stat.readAll().split(')').last().simplified().split(' ');
        return fields.size() > 3 && fields[3].toLongLong() == pid
            && QFile::symLinkTarget(u"/proc/%1/exe"_s.arg(pid)).endsWith(u"sleep"_s);
    }
    QProcess process;
    pid_t pid = 0;
};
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
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, TestWait::timeoutMs);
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
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, TestWait::timeoutMs);
        QVERIFY(gone(pty.pid()));
    }

    void terminateEndsTheWholeSession_data()
    {
        QTest::addColumn<bool>("jobControl");
        QTest::newRow("job in the shell's group") << false;
        QTest::newRow("job in a group of its own") << true;
    }

    void terminateEndsTheWholeSession()
    {
        QFETCH(bool, jobControl);
        QTemporaryDir dir;
        PtyProcess pty;
        Output output(pty);
        QSignalSpy finished(&pty, &PtyProcess::finished);
        QVERIFY(pty.start(shell(u"/bin/bash"_s, stubbornSession(dir.path(), jobControl))).ok());
        QTRY_VERIFY(output.text.contains("up"));
        const qint64 job = pidIn(dir.filePath(u"job"_s));
        QVERIFY(job > 0);
        pty.terminate();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, TestWait::timeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(job), TestWait::timeoutMs);
    }

    // A host application runs a terminal and then quits, crashes or is killed outright (nothing of it runs then);
    // neither the shell nor its job outlives it, also when job control gave the job a process group of its own.
    void sessionEndsWithTheApplication_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("jobControl");
        for (const bool jobControl : { false, true }) {
            const char* group = jobControl ? "job in a group of its own" : "job in the shell's group";
            QTest::addRow("quits, %s", group) << u"quit"_s << jobControl;
            QTest::addRow("crashes, %s", group) << u"crash"_s << jobControl;
            QTest::addRow("is killed, %s", group) << u"wait"_s << jobControl;
        }
    }

    void sessionEndsWithTheApplication()
    {
        QFETCH(QString, then);
        QFETCH(bool, jobControl);
        QTemporaryDir dir;
        QProcess host;
        host.start(QCoreApplication::applicationDirPath() + u"/child_host"_s,
                   { u"pty"_s, then, stubbornSession(dir.path(), jobControl) });
        // The shell writes its pids before it prints "up", on which the host acts.
        QTRY_VERIFY(pidIn(dir.filePath(u"shell"_s)) > 0 && pidIn(dir.filePath(u"job"_s)) > 0);
        const qint64 shellPid = pidIn(dir.filePath(u"shell"_s));
        const qint64 job = pidIn(dir.filePath(u"job"_s));
        // A failed check leaves no job behind.
        const auto cleanUp = qScopeGuard([job] {
            if (!processEnded(job))
                ::kill(pid_t(job), SIGKILL);
        });
        if (then == u"wait"_s) {
            // Killed once the host saw "up", its terminal's start over: the shell can write its pids first, and a
            // kill before the guard hears of the session leaves the job to live on.
            QByteArray said;
            QTRY_VERIFY((said += host.readAllStandardOutput()).contains("up"));
            host.kill();
        }
        QTRY_COMPARE(host.state(), QProcess::NotRunning);
        QTRY_VERIFY(processEnded(shellPid));
        QTRY_VERIFY(processEnded(job));
    }

    // A session's id whose shell has gone may be given to another program with a session of its own; the session as
    // recorded names its shell by pid and start time, so the sweep signals nothing of that program.
    void sweepSignalsNothingOfAProgramThatHasTheSessionsId_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("terminate") << int(SessionSweep::Action::Terminate);
        QTest::newRow("kill") << int(SessionSweep::Action::Kill);
    }

    void sweepSignalsNothingOfAProgramThatHasTheSessionsId()
    {
        QFETCH(int, action);
        Bystander bystander;
        QTRY_VERIFY(bystander.ready());
        const quint64 started = SessionSweep::startTime(bystander.pid).value_or(0);
        QVERIFY(started > 0);
        std::vector<SessionSweep::Session> sessions {
            { bystander.pid, { { bystander.pid, started - 1 } }, SessionSweep::Action(action) }
        };
        SessionSweep::sweep(sessions);
        QCOMPARE(sessions[0].signalled, 0);
        QVERIFY(sessions[0].over());
        QVERIFY(sessions[0].members.empty());
        QVERIFY(bystander.process.state() == QProcess::Running);
        QVERIFY(!bystander.process.waitForFinished(0));
        QVERIFY(!processEnded(bystander.pid));
    }

    // The guard, after the application is gone, kills a session only while its first process is the one that was
    // listed: with the same pid and start time it is the terminal's; with another start time, or with no first process
    // left, the id may have gone to another program, whose session is left alone.
    void guardKillsOnlyTheSessionThatWasListed_data()
    {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QString>("listed");
        for (const QString& shell : { u"/bin/bash"_s, u"/bin/sh"_s }) {
            QTest::addRow("%s, the listed process", qPrintable(shell)) << shell << u"same"_s;
            QTest::addRow("%s, another process with its pid", qPrintable(shell)) << shell << u"other start"_s;
            QTest::addRow("%s, the first process gone", qPrintable(shell)) << shell << u"first gone"_s;
        }
    }

    void guardKillsOnlyTheSessionThatWasListed()
    {
        QFETCH(QString, shell);
        QFETCH(QString, listed);
        Bystander bystander;
        QTRY_VERIFY(bystander.ready());
        pid_t id = bystander.pid;
        qint64 member = bystander.pid;
        if (listed == u"first gone"_s) {
            // A session whose first process has ended, leaving a job: the session keeps its id without a process of
            // that pid.
            QProcess leader;
            leader.start(u"setsid"_s, { u"sh"_s, u"-c"_s, u"sleep 600 >/dev/null 2>&1 & echo $$ $!"_s });
            QVERIFY(leader.waitForFinished(TestWait::timeoutMs));
            const QList<QByteArray> pids = leader.readAllStandardOutput().simplified().split(' ');
            id = pid_t(pids.value(0).toInt());
            member = pids.value(1).toLongLong();
            QVERIFY(member > 0);
            QTRY_VERIFY(gone(id));
            QFile stat(u"/proc/%1/stat"_s.arg(member));
            QVERIFY(stat.open(QIODevice::ReadOnly));
            QCOMPARE(stat.readAll().split(')').last().simplified().split(' ').value(3).toLongLong(), qint64(id));
        }
        const auto killMember = qScopeGuard([member] { ::kill(pid_t(member), SIGKILL); });
        const quint64 started = SessionSweep::startTime(pid_t(member)).value_or(0);
        QVERIFY(started > 0);
        QProcess guard;
        guard.start(shell, { u"-c"_s, QString::fromLatin1(SessionSweep::guardScript()), u"guard"_s });
        QVERIFY(guard.waitForStarted());
        guard.write("+" + QByteArray::number(id) + ' '
                    + QByteArray::number(listed == u"other start"_s ? started - 1 : started) + "\n");
        guard.closeWriteChannel();
        QVERIFY(guard.waitForFinished(TestWait::timeoutMs));
        QCOMPARE(guard.exitCode(), 0);
        if (listed == u"same"_s)
            QTRY_VERIFY_WITH_TIMEOUT(bystander.process.state() == QProcess::NotRunning, TestWait::timeoutMs);
        else
            QVERIFY(!processEnded(member));
    }

    // A terminated terminal's session is unlisted (no longer ended at quit nor by the guard) once none of it is left,
    // not when the SIGKILL of the grace period falls due: a session that is still ending shows that is not yet.
    void sessionIsUnlistedOnceEmpty()
    {
        QTemporaryDir dir;
        PtyProcess stubborn;
        PtyProcess quiet;
        Output stubbornOutput(stubborn);
        Output quietOutput(quiet);
        QVERIFY(stubborn.start(shell(u"/bin/bash"_s, stubbornSession(dir.path(), true))).ok());
        QVERIFY(quiet.start(shell(u"/bin/sh"_s, u"echo up; while :; do sleep 1; done"_s)).ok());
        QTRY_VERIFY(stubbornOutput.text.contains("up") && quietOutput.text.contains("up"));
        const qint64 job = pidIn(dir.filePath(u"job"_s));
        QVERIFY(job > 0);
        QVERIFY(PtyProcess::listedSessions().contains(quiet.pid()));
        stubborn.terminate();
        quiet.terminate();
        QTRY_VERIFY_WITH_TIMEOUT(!PtyProcess::listedSessions().contains(quiet.pid()), TestWait::timeoutMs);
        QVERIFY(processEnded(quiet.pid()));
        // The stubborn job lives until its SIGKILL, so its session stays listed.
        QVERIFY(!processEnded(job));
        QVERIFY(PtyProcess::listedSessions().contains(stubborn.pid()));
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(job), TestWait::timeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!PtyProcess::listedSessions().contains(stubborn.pid()), TestWait::timeoutMs);
    }

    // Many terminals closed at once: every process of every session ends, and a program beside them does not.
    void manyTerminalsClosedAtOnceEndAllTheirProcesses()
    {
        constexpr int count = 50;
        Bystander bystander;
        QTemporaryDir dir;
        std::vector<std::unique_ptr<PtyProcess>> ptys;
        std::vector<std::unique_ptr<Output>> outputs;
        for (int i = 0; i < count; ++i) {
            ptys.push_back(std::make_unique<PtyProcess>());
            outputs.push_back(std::make_unique<Output>(*ptys.back()));
            const QString folder = dir.filePath(QString::number(i));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(ptys.back()->start(shell(u"/bin/bash"_s, stubbornSession(folder, i % 2 == 1))).ok());
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(outputs.begin(), outputs.end(), [](const auto& output) { return output->text.contains("up"); }),
            TestWait::timeoutMs);
        QTRY_VERIFY(bystander.ready());
        QList<qint64> processes;
        for (int i = 0; i < count; ++i)
            processes << ptys[std::size_t(i)]->pid() << pidIn(dir.filePath(u"%1/job"_s.arg(i)));
        QVERIFY(!processes.contains(0));
        for (const auto& pty : ptys)
            pty->terminate();
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(processes.begin(), processes.end(), processEnded), TestWait::timeoutMs);
        for (const qint64 pid : std::as_const(processes))
            QTRY_VERIFY_WITH_TIMEOUT(!PtyProcess::listedSessions().contains(pid), TestWait::timeoutMs);
        QVERIFY(!processEnded(bystander.pid));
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
        QTRY_VERIFY_WITH_TIMEOUT(gone(pid), TestWait::timeoutMs);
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
