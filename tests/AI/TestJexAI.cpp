#include "AI/CLIChatService.h"
#include "AI/JexAI.h"

#include "AI/AnswerCatcher.h"
#include "TestRegistry.h"
#include "doubles/FakeCodex.h"
#include "doubles/FakeOnDeviceModel.h"
#include "doubles/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestJexAI final : public QObject
{
    Q_OBJECT

    // No on-device model: the command-line assistant answers when the test installs one.
    const JexAI m_ai;

private slots:
    void init() { QSettings().remove(QLatin1String(CLIChatService::timeoutSettingKey)); }

    void toolIsFoundInCandidateOrderSkippingNonExecutables()
    {
        FakeCodex codex(false);
        QCOMPARE(CLIChatService::codexPath(), std::nullopt);
        QCOMPARE(m_ai.availableName(), std::nullopt);

        // A non-executable file in the first place is passed over; PATH is searched after the fixed places.
        QDir().mkpath(codex.home() + u"/.npm-global/bin"_s);
        QFile plain(codex.toolPath());
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString pathFolder = codex.home() + u"/bin"_s;
        QDir().mkpath(pathFolder);
        QVERIFY(QFile::link(QCoreApplication::applicationDirPath() + u"/fake_codex"_s, pathFolder + u"/codex"_s));
        qputenv("PATH", QFile::encodeName(pathFolder) + ":/usr/bin:/bin");
        QCOMPARE(CLIChatService::codexPath(), pathFolder + u"/codex"_s);

        QVERIFY(QFile::remove(codex.toolPath()));
        QVERIFY(QFile::link(QCoreApplication::applicationDirPath() + u"/fake_codex"_s, codex.toolPath()));
        QCOMPARE(CLIChatService::codexPath(), codex.toolPath());
        QCOMPARE(m_ai.availableName(), u"Codex CLI"_s);
    }

    void requestGoesOnStdinInAPrivateFolderThatIsRemoved()
    {
        FakeCodex codex;
        AnswerCatcher<QString> answer;
        m_ai.respond(u"A"_s, u"B"_s, this, answer.callback());
        QTRY_VERIFY(answer.arrived());
        QVERIFY2(answer.outcome->ok(), qPrintable(answer.outcome->error()));
        QCOMPARE(answer.outcome->value(), u"Fake answer.\n"_s); // returned as written, not trimmed

        const QList<QJsonObject> runs = codex.runs();
        QCOMPARE(runs.size(), 1);
        const QJsonObject run = runs.first();
        QCOMPARE(run[u"stdin"_s].toString(), u"A\n\nB"_s);
        const QJsonArray argv = run[u"argv"_s].toArray();
        QCOMPARE(argv.size(), 9);
        const QString folder = argv[5].toString();
        QCOMPARE(argv[0].toString(), u"exec"_s);
        QCOMPARE(argv[1].toString(), u"-s"_s);
        QCOMPARE(argv[2].toString(), u"read-only"_s);
        QCOMPARE(argv[3].toString(), u"--skip-git-repo-check"_s);
        QCOMPARE(argv[4].toString(), u"-C"_s);
        QCOMPARE(argv[6].toString(), u"--output-last-message"_s);
        QCOMPARE(argv[8].toString(), u"-"_s);
        QVERIFY(argv[7].toString().startsWith(folder + u"/pavonet-cli-draft-"_s));
        QVERIFY(argv[7].toString().endsWith(u".txt"_s));
        QVERIFY(folder.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
        QCOMPARE(run[u"cwd"_s].toString(), folder);
        // Owner read, write and search only: the QFile permission bits of 0700, for owner and user.
        QCOMPARE(run[u"folderMode"_s].toString(), u"7700"_s);
        QTRY_VERIFY(!QFileInfo::exists(folder));
    }

    void scriptedModesEndAsTheyShould_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected"); // the answer, or the failure text after "!"
        QTest::newRow("answer on stdout only") << u"stdout"_s << u"!Codex CLI draft failed: exit 0"_s;
        QTest::newRow("empty file") << u"empty"_s << u"!Codex CLI draft failed: exit 0"_s;
        QTest::newRow("blank file") << u"blank"_s << u"!Codex CLI draft failed: exit 0"_s;
        QTest::newRow("exit 2") << u"fail"_s << u"!Codex CLI draft failed: exit 2"_s;
        QTest::newRow("long answer whole") << u"long"_s << QString(5000, u'x');
        QTest::newRow("answer at the size limit") << u"atlimit"_s << QString(1024 * 1024, u'x');
        QTest::newRow("one byte over the limit") << u"overlimit"_s << u"!Codex CLI draft failed: answer too large"_s;
        QTest::newRow("200 MB answer refused unread") << u"huge"_s << u"!Codex CLI draft failed: answer too large"_s;
    }

    void scriptedModesEndAsTheyShould()
    {
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        FakeCodex codex;
        codex.setMode(mode);
        if (mode == u"fail")
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(u"^\\[CLIChatService\\] codex exec exit 2: .*codex: boom"_s,
                                                    QRegularExpression::DotMatchesEverythingOption));
        AnswerCatcher<QString> answer;
        CLIChatService::respond(u"I"_s, u"P"_s, this, answer.callback());
        QTRY_VERIFY(answer.arrived());
        if (expected.startsWith(u'!'))
            QCOMPARE(answer.outcome->error(), expected.mid(1));
        else
            QCOMPARE(answer.outcome->valueOr(QString()), expected);
        const QString folder = codex.runs().value(0)[u"argv"_s].toArray()[5].toString();
        QTRY_VERIFY(!QFileInfo::exists(folder));
    }

    void timeLimitSettingIsClampedToASaneRange_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<int>("seconds");
        QTest::newRow("missing") << QVariant() << CLIChatService::defaultTimeoutSeconds;
        QTest::newRow("one second") << QVariant(1) << 1;
        QTest::newRow("zero") << QVariant(0) << CLIChatService::defaultTimeoutSeconds;
        QTest::newRow("negative") << QVariant(-5) << CLIChatService::defaultTimeoutSeconds;
        QTest::newRow("not a number") << QVariant(u"soon"_s) << CLIChatService::defaultTimeoutSeconds;
        // Times 1000 this no longer fits an int: it used to leave the tool without any timer.
        QTest::newRow("milliseconds overflow an int") << QVariant(u"2147484"_s) << CLIChatService::maxTimeoutSeconds;
        QTest::newRow("beyond 64 bits") << QVariant(u"99999999999999999999"_s) << CLIChatService::defaultTimeoutSeconds;
    }

    void timeLimitSettingIsClampedToASaneRange()
    {
        QFETCH(QVariant, setting);
        QFETCH(int, seconds);
        if (setting.isValid())
            QSettings().setValue(QLatin1String(CLIChatService::timeoutSettingKey), setting);
        QCOMPARE(CLIChatService::timeoutSeconds(), seconds);
    }

    void onlyATailOfStandardErrorIsLogged()
    {
        FakeCodex codex;
        codex.setMode(u"fail"_s);
        QString logged;
        {
            const LogCapture log;
            AnswerCatcher<QString> answer;
            // The request is echoed to stderr by many tools; a long one must not reach the log whole.
            CLIChatService::respond(QString(5000, u's'), u"[[fake-codex:fail]]"_s, this, answer.callback());
            QTRY_VERIFY(answer.arrived());
            logged = log.all();
        }
        QVERIFY(logged.startsWith(u"[CLIChatService] codex exec exit 2: "_s));
        QVERIFY(logged.trimmed().endsWith(u"codex: boom, the model could not be reached"_s));
        QVERIFY(logged.size() <= 40 + CLIChatService::loggedStderrChars);
        QVERIFY(!logged.contains(QString(500, u's')));
    }

    void timeLimitKillsTheToolAndItsHelpers()
    {
        FakeCodex codex;
        // One helper in the tool's process group, one that left it with setsid.
        codex.setMode(u"stray"_s);
        // Long enough for the tool to start its helpers and record them, also on a loaded machine.
        QSettings().setValue(QLatin1String(CLIChatService::timeoutSettingKey), 5);
        QTest::ignoreMessage(QtWarningMsg, "[CLIChatService] codex exec gave no answer within 5 s; stopped");
        AnswerCatcher<QString> answer;
        CLIChatService::respond(u"I"_s, u"P"_s, this, answer.callback());
        QTRY_VERIFY_WITH_TIMEOUT(answer.arrived(), TestWait::timeoutMs);
        QCOMPARE(answer.outcome->error(), u"Codex CLI draft failed: no answer within 5 s"_s);
        const QJsonObject run = codex.runs().value(0);
        const QJsonArray helpers = run.value(u"helpers"_s).toArray();
        QVERIFY2(helpers.size() == 2, "the tool was stopped before it had started its helpers");
        QTRY_VERIFY(FakeCodex::processGone(run.value(u"pid"_s).toInteger()));
        for (const QJsonValue& helper : helpers)
            QTRY_VERIFY(FakeCodex::processGone(helper.toInteger()));
    }

    void helpersOfAToolThatAnsweredAreEnded_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("helperCount");
        QTest::newRow("in its group and in a session of their own") << u"linger"_s << 2;
        QTest::newRow("a daemon outside its folder") << u"daemon"_s << 1;
    }

    void helpersOfAToolThatAnsweredAreEnded()
    {
        QFETCH(QString, mode);
        QFETCH(int, helperCount);
        FakeCodex codex;
        codex.setMode(mode);
        AnswerCatcher<QString> answer;
        CLIChatService::respond(u"I"_s, u"P"_s, this, answer.callback());
        QTRY_VERIFY(answer.arrived());
        QCOMPARE(answer.outcome->valueOr(QString()), u"Fake answer.\n"_s);
        const QJsonArray helpers = codex.runs().value(0).value(u"helpers"_s).toArray();
        QCOMPARE(helpers.size(), helperCount);
        for (const QJsonValue& helper : helpers) {
            QVERIFY(helper.toInteger() > 0);
            QTRY_VERIFY(FakeCodex::processGone(helper.toInteger()));
        }
    }

    void killedApplicationLeavesNoHelperAndItsFolderGoesAtTheNextStart()
    {
        FakeCodex codex;
        codex.setMode(u"stray"_s);
        QProcess host;
        host.start(QCoreApplication::applicationDirPath() + u"/child_host"_s, { u"codex"_s });
        QTRY_COMPARE_WITH_TIMEOUT(codex.runs().size(), 1, TestWait::timeoutMs);
        const QJsonObject run = codex.runs().first();
        host.kill();
        QVERIFY(host.waitForFinished(TestWait::timeoutMs));
        QTRY_VERIFY_WITH_TIMEOUT(FakeCodex::processGone(run[u"pid"_s].toInteger()), TestWait::timeoutMs);

        // The next start ends the helpers still working in the folder, the one that left the group included.
        const QString folder = run[u"argv"_s].toArray()[5].toString();
        QVERIFY(QFileInfo::exists(folder));
        CLIChatService::removeStaleFolders();
        QVERIFY(!QFileInfo::exists(folder));
        QTRY_VERIFY_WITH_TIMEOUT(FakeCodex::processGone(run[u"helpers"_s].toArray()[0].toInteger()),
                                 TestWait::timeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(FakeCodex::processGone(run[u"helpers"_s].toArray()[1].toInteger()),
                                 TestWait::timeoutMs);
    }

    void atMostFourToolsRunAndTheRestWaitInOrder()
    {
        FakeCodex codex;
        codex.setMode(u"gate"_s);
        QList<std::shared_ptr<AnswerCatcher<QString>>> answers;
        for (int i = 1; i <= 7; ++i) {
            answers << std::make_shared<AnswerCatcher<QString>>();
            CLIChatService::respond(u"I"_s, QString::number(i), this, answers.last()->callback());
        }
        // Each run is let go only once the one before it has ended, so the log shows the order of the starts.
        for (int i = 1; i <= 7; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(codex.runs().size() >= std::min(i + 3, 7), TestWait::timeoutMs);
            codex.openGate(QString::number(i));
            QTRY_VERIFY_WITH_TIMEOUT(answers[i - 1]->arrived(), TestWait::timeoutMs);
            QCOMPARE(answers[i - 1]->outcome->valueOr(QString()), u"I\n\n"_s + QString::number(i));
        }
        int alive = 0;
        int mostAlive = 0;
        QStringList started;
        for (const QJsonObject& entry : codex.log()) {
            alive += entry.contains(u"done"_s) ? -1 : 1;
            mostAlive = std::max(mostAlive, alive);
            if (!entry.contains(u"done"_s))
                started << entry[u"stdin"_s].toString().section(u'\n', -1);
        }
        QCOMPARE(mostAlive, CLIChatService::maxConcurrentRuns);
        // The first four start together, in any order; the others in the order they were asked.
        QStringList firstFour = started.mid(0, 4);
        firstFour.sort();
        QCOMPARE(firstFour, (QStringList { u"1"_s, u"2"_s, u"3"_s, u"4"_s }));
        QCOMPARE(started.mid(4), (QStringList { u"5"_s, u"6"_s, u"7"_s }));
    }

    void waitingCallKeepsItsOwnTimeLimitAndCancelledOnesNeverStart()
    {
        FakeCodex codex;
        codex.setMode(u"gate"_s);
        QList<std::shared_ptr<AnswerCatcher<QString>>> running;
        for (int i = 1; i <= CLIChatService::maxConcurrentRuns; ++i) {
            running << std::make_shared<AnswerCatcher<QString>>();
            CLIChatService::respond(u"I"_s, QString::number(i), this, running.last()->callback());
        }
        QTRY_COMPARE_WITH_TIMEOUT(codex.runs().size(), CLIChatService::maxConcurrentRuns, TestWait::timeoutMs);

        AnswerCatcher<QString> cancelled;
        const AssistantCall call = CLIChatService::respond(u"I"_s, u"cancelled"_s, this, cancelled.callback());
        call.cancel();
        QSettings().setValue(QLatin1String(CLIChatService::timeoutSettingKey), 1);
        QTest::ignoreMessage(QtWarningMsg, "[CLIChatService] codex exec gave no answer within 1 s; stopped");
        AnswerCatcher<QString> waiting;
        CLIChatService::respond(u"I"_s, u"waiting"_s, this, waiting.callback());
        QTRY_VERIFY_WITH_TIMEOUT(waiting.arrived(), TestWait::timeoutMs);
        QCOMPARE(waiting.outcome->error(), u"Codex CLI draft failed: no answer within 1 s"_s);

        for (int i = 1; i <= CLIChatService::maxConcurrentRuns; ++i)
            codex.openGate(QString::number(i));
        for (const auto& answer : std::as_const(running))
            QTRY_VERIFY_WITH_TIMEOUT(answer->arrived() && answer->outcome->ok(), TestWait::timeoutMs);
        QCOMPARE(codex.runs().size(), CLIChatService::maxConcurrentRuns);
        QCOMPARE(cancelled.calls, 0);
    }

    void cancelKillsTheToolAndNeverReports()
    {
        FakeCodex codex;
        codex.setMode(u"hang"_s);
        AnswerCatcher<QString> answer;
        const AssistantCall call = m_ai.respond(u"I"_s, u"P"_s, this, answer.callback());
        QTRY_COMPARE(codex.runs().size(), 1);
        const QJsonObject run = codex.runs().first();
        call.cancel();
        QTRY_VERIFY(FakeCodex::processGone(run[u"pid"_s].toInteger()));
        QTRY_VERIFY(FakeCodex::processGone(run[u"helpers"_s].toArray()[0].toInteger()));
        QTRY_VERIFY(!QFileInfo::exists(run[u"argv"_s].toArray()[5].toString()));
        QTest::qWait(50);
        QCOMPARE(answer.calls, 0);
    }

    void noBackEndFailsWithTheUnavailableText()
    {
        FakeCodex codex(false);
        AnswerCatcher<QString> answer;
        m_ai.respond(u"I"_s, u"P"_s, this, answer.callback());
        QCOMPARE(answer.calls, 0); // never synchronously
        QTRY_VERIFY(answer.arrived());
        QCOMPARE(answer.outcome->error(), JexAI::unavailableText());
        QVERIFY(m_ai.unavailableReason().has_value());
    }

    void readyOnDeviceModelAnswersAndItsFailureIsNotRetried()
    {
        FakeCodex codex;
        FakeOnDeviceModel model;
        const JexAI ai(&model);
        QCOMPARE(ai.availableName(), JexAI::onDeviceName());
        QCOMPARE(ai.unavailableReason(), std::nullopt);
        AnswerCatcher<QString> first;
        ai.respond(u"I"_s, u"P"_s, this, first.callback());
        QTRY_VERIFY(first.arrived());
        QCOMPARE(first.outcome->valueOr(QString()), u"On-device answer."_s);

        model.failure = u"model refused"_s;
        AnswerCatcher<QString> second;
        ai.respond(u"I"_s, u"P"_s, this, second.callback());
        QTRY_VERIFY(second.arrived());
        QCOMPARE(second.outcome->error(), u"model refused"_s);
        QVERIFY(codex.runs().isEmpty());

        // Not ready any more: the next call goes to the tool without a restart.
        model.ready = false;
        QCOMPARE(ai.availableName(), u"Codex CLI"_s);
        QCOMPARE(ai.unavailableReason(), model.reason);
        AnswerCatcher<QString> third;
        ai.respond(u"I"_s, u"P"_s, this, third.callback());
        QTRY_VERIFY(third.arrived());
        QCOMPARE(codex.runs().size(), 1);
    }

    void twoAnswersAtOnceAreIndependent()
    {
        FakeCodex codex;
        codex.setMode(u"echo"_s);
        AnswerCatcher<QString> a;
        AnswerCatcher<QString> b;
        m_ai.respond(u"one"_s, u"1"_s, this, a.callback());
        m_ai.respond(u"two"_s, u"2"_s, this, b.callback());
        QTRY_VERIFY(a.arrived() && b.arrived());
        QCOMPARE(a.outcome->valueOr(QString()), u"one\n\n1"_s);
        QCOMPARE(b.outcome->valueOr(QString()), u"two\n\n2"_s);
    }
};

PAVONET_TEST_CLASS(TestJexAI)
#include "TestJexAI.moc"
