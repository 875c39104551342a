#include "TestRegistry.h"

#include "AI/AskJexIntent.h"
#include "AI/JexAI.h"
#include "doubles/FakeCodex.h"
#include "platform/SingleInstance.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

struct Asked
{
    int exitCode = -1;
    QString out;
    QString err;
};
} // namespace

// "pavonet --ask": the real binary hands the question to the running instance (played here by this process) and
// prints what comes back.
class TestAskCommand final : public QObject
{
    Q_OBJECT

    // No on-device model: the command-line assistant answers.
    const JexAI m_ai;

private:
    Asked ask(const QString& question)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display at all: asking needs none.
        env.remove(u"QT_QPA_PLATFORM"_s);
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        process.setProcessEnvironment(env);
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(QStringLiteral(PAVONET_BIN), { u"--ask"_s, question });
        // The event loop runs while the child waits, so this process can answer it.
        [&] { QVERIFY(finished.wait(TestWait::timeoutMs)); }();
        return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                 QString::fromUtf8(process.readAllStandardError()) };
    }

private slots:
    void runningInstanceAnswersTheQuestion_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("answer, question trimmed") << u"echo"_s << u"  What's up?\n"_s << 0
                                                  << AskJexIntent::instructions() + u"\n\nWhat's up?\n"_s << QString();
        QTest::newRow("blank question") << u"echo"_s << u"   "_s << 0 << u"Ask Jex needs a question.\n"_s << QString();
        QTest::newRow("tool fails") << u"fail"_s << u"Hi?"_s << 1 << QString() << u"Codex CLI draft failed: exit 2\n"_s;
    }

    void runningInstanceAnswersTheQuestion()
    {
        QFETCH(QString, mode);
        QFETCH(QString, question);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        FakeCodex codex;
        codex.setMode(mode);
        SingleInstance instance;
        QCOMPARE(instance.claim({}), SingleInstance::Role::Primary);
        instance.setAskHandler(AskJexIntent::socketHandler(m_ai, this));
        if (mode == u"fail")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"codex exec exit 2"_s));
        const Asked asked = ask(question);
        QCOMPARE(asked.exitCode, exitCode);
        QCOMPARE(asked.out, out);
        QVERIFY2(asked.err.endsWith(err), qPrintable(asked.err));
    }

    void askerThatWentAwayHasItsToolStopped()
    {
        FakeCodex codex;
        codex.setMode(u"hang"_s);
        SingleInstance instance;
        QCOMPARE(instance.claim({}), SingleInstance::Role::Primary);
        instance.setAskHandler(AskJexIntent::socketHandler(m_ai, this));
        QProcess asker;
        asker.start(QStringLiteral(PAVONET_BIN), { u"--ask"_s, u"Anyone there?"_s });
        QTRY_COMPARE_WITH_TIMEOUT(codex.runs().size(), 1, TestWait::timeoutMs);
        const QJsonObject run = codex.runs().first();
        // As Ctrl+C or a kill would end it.
        asker.kill();
        QVERIFY(asker.waitForFinished(TestWait::timeoutMs));
        QTRY_VERIFY_WITH_TIMEOUT(FakeCodex::processGone(run[u"pid"_s].toInteger()), TestWait::timeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(FakeCodex::processGone(run[u"helpers"_s].toArray()[0].toInteger()),
                                 TestWait::timeoutMs);
    }

    void nothingRunningFails()
    {
        const Asked asked = ask(u"Hi?"_s);
        QCOMPARE(asked.exitCode, 1);
        QVERIFY2(asked.err.contains(u"Asking Pavonet failed: it is not running."_s), qPrintable(asked.err));
    }
};

PAVONET_TEST_CLASS(TestAskCommand)
#include "TestAskCommand.moc"
