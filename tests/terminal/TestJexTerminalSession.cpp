#include "terminal/JexTerminalSession.h"

#include "TestRegistry.h"
#include "doubles/ScopedEnvironment.h"
#include "doubles/Processes.h"
#include "terminal/JexTermFactory.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalEmulator.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

} // namespace

class TestJexTerminalSession final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_environment.set("HOME", QFile::encodeName(m_home.path()));
        m_environment.set(JexTermFactory::shellVariable, "/bin/bash");
    }

    void viewIsBuiltOnceAndTypesTheCommandOnce()
    {
        JexTerminalSession session(u"local · shell 1"_s, std::nullopt, u"local"_s, u"~"_s, u"printf 'x%sy\\n' 42"_s);
        QVERIFY(!session.handle().term);
        LocalProcessTerminal* terminal = session.view();
        QCOMPARE(session.view(), terminal);
        QCOMPARE(session.handle().term.data(), terminal);
        QVERIFY(terminal->isRunning());
        QTRY_VERIFY(terminal->emulator().screenText().contains(u"x42y"_s));
        // Give a second typing every chance to show, then count.
        terminal->sendText(u"echo marker-$((1+1))\n"_s);
        QTRY_VERIFY(terminal->emulator().screenText().contains(u"marker-2"_s));
        QCOMPARE(terminal->emulator().screenText().count(u"x42y"_s), 1);
        QVERIFY(session.transcript().snapshot(5000).contains(u"x42y"_s));
    }

    void blankCommandIsNotTyped()
    {
        JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), u" \n\t "_s);
        LocalProcessTerminal* terminal = session.view();
        terminal->sendText(u"echo ready-$((2+3))\n"_s);
        QTRY_VERIFY(terminal->emulator().screenText().contains(u"ready-5"_s));
        QVERIFY(!session.transcript().snapshot(5000).contains(u"\t"_s));
    }

    void terminateEndsTheShellAndViewStartsAnother()
    {
        JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), u"echo started-$((3*3))"_s);
        LocalProcessTerminal* first = session.view();
        QTRY_VERIFY(first->emulator().screenText().contains(u"started-9"_s));
        const qint64 firstPid = first->pid();
        session.terminate();
        QVERIFY(!session.handle().term);
        QTRY_VERIFY_WITH_TIMEOUT(processGone(firstPid), 15000);
        LocalProcessTerminal* second = session.view();
        QVERIFY(second->pid() != firstPid);
        QTRY_VERIFY(second->emulator().screenText().contains(u"started-9"_s));
    }

    void destroyedSessionLeavesNoShell()
    {
        qint64 pid = 0;
        {
            JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
            pid = session.view()->pid();
            QVERIFY(!processGone(pid));
        }
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 15000);
    }

    void passwordTypedAtAHiddenPromptIsNotRecorded()
    {
        JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
        LocalProcessTerminal* terminal = session.view();
        terminal->sendText(u"read -s -p 'Password: ' secret; echo \"len=${#secret}\"\n"_s);
        QTRY_VERIFY(terminal->inputHidden());
        terminal->sendText(u"hunter2\n"_s);
        QTRY_VERIFY(terminal->emulator().screenText().contains(u"len=7"_s));
        const QString transcript = session.transcript().snapshot(24000);
        QVERIFY(transcript.contains(u"len=7"_s));
        QVERIFY2(!transcript.contains(u"hunter2"_s), qPrintable(transcript));
        // Ordinary typing at the prompt is recorded again.
        terminal->sendText(u"echo visible-typing\n"_s);
        QTRY_VERIFY(session.transcript().snapshot(24000).contains(u"echo visible-typing"_s));
    }

    void childSeesTheTerminalSize()
    {
        JexTerminalSession session(u"t"_s, std::nullopt, u"local"_s, QString(), std::nullopt);
        LocalProcessTerminal* terminal = session.view();
        terminal->resize(33, 121);
        terminal->sendText(u"stty size\n"_s);
        QTRY_VERIFY(terminal->emulator().screenText().contains(u"33 121"_s));
    }

private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment; // after m_home: restored before the folder goes
};

PAVONET_TEST_CLASS(TestJexTerminalSession)
#include "TestJexTerminalSession.moc"
