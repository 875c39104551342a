#include "AI/PavonetIntents.h"

#include "AI/AskJexIntent.h"
#include "AI/JexAI.h"
#include "TestRegistry.h"
#include "doubles/FakeCodex.h"
#include "doubles/SessionBus.h"
#include "platform/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
const QString service = u"com.qorv.pavonet.test"_s;
} // namespace

// Runs on a private session bus; the caller is a second connection, as another program would be.
class TestPavonetIntents final : public QObject
{
    Q_OBJECT

    // No on-device model: the command-line assistant answers.
    const JexAI m_ai;

private:
    QDBusPendingReply<QString> call(const QString& question)
    {
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"caller"_s);
        QDBusMessage message = QDBusMessage::createMethodCall(service, QLatin1String(PavonetIntents::objectPath),
                                                              QLatin1String(PavonetIntents::interfaceName), u"Ask"_s);
        message << question;
        QDBusPendingReply<QString> reply = caller.asyncCall(message, TestWait::timeoutMs);
        QDBusPendingCallWatcher watcher(reply);
        QSignalSpy done(&watcher, &QDBusPendingCallWatcher::finished);
        [&] { QVERIFY(reply.isFinished() || done.wait(TestWait::timeoutMs)); }();
        return reply;
    }

private slots:
    void initTestCase()
    {
        PAVONET_SKIP_WITHOUT_SESSION_BUS();
        m_intents = new PavonetIntents(m_ai, this);
        // Checked often, so that a stalled connection is replaced within the test's waits.
        QVERIFY(m_intents->start(service, 300, 10000));
    }

    void askReturnsTheAnswerOfTheTrimmedQuestion()
    {
        FakeCodex codex;
        codex.setMode(u"echo"_s);
        const QDBusPendingReply<QString> reply = call(u"  When is the meeting?\n"_s);
        QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
        QCOMPARE(reply.value(), AskJexIntent::instructions() + u"\n\nWhen is the meeting?"_s);
    }

    void quickCaptureCallTogglesThePanel()
    {
        int toggles = 0;
        m_intents->setQuickCapture([&toggles] { ++toggles; });
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"caller"_s);
        const QDBusMessage reply = caller.call(
            QDBusMessage::createMethodCall(service, QLatin1String(PavonetIntents::objectPath),
                                           QLatin1String(PavonetIntents::interfaceName), u"QuickCapture"_s),
            QDBus::BlockWithGui);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(toggles, 1);
        m_intents->setQuickCapture({});
    }

    void blankQuestionIsAnsweredWithoutTheModel()
    {
        FakeCodex codex;
        const QDBusPendingReply<QString> reply = call(u" \n "_s);
        QCOMPARE(reply.value(), u"Ask Jex needs a question."_s);
        QVERIFY(codex.runs().isEmpty());
    }

    void noBackEndIsAnError()
    {
        FakeCodex codex(false);
        const QDBusPendingReply<QString> reply = call(u"Hi?"_s);
        QVERIFY(reply.isError());
        QCOMPARE(reply.error().name(), QLatin1String(PavonetIntents::failedError));
        QVERIFY(reply.error().message().startsWith(u"The on-device model isn't available"_s));
    }

    void questionOverTheSocketLimitIsRefused()
    {
        FakeCodex codex;
        const QDBusPendingReply<QString> reply = call(QString(SingleInstance::maxQuestionBytes + 1, u'q'));
        QVERIFY(reply.isError());
        QCOMPARE(reply.error().message(), u"Asking Pavonet failed: the question is longer than 65536 bytes."_s);
        QVERIFY(codex.runs().isEmpty());
    }

    void askStillAnswersAfterAHugeMessage_data()
    {
        QTest::addColumn<QStringList>("message");
        QTest::newRow("bytes to a method that does not exist") << QStringList { u"120"_s, u"NoSuchMethod"_s };
        // Refused by the question's cap on the GUI thread; freeing it there once left Qt's reading of the
        // connection switched off for good.
        QTest::newRow("a question of 100 MB") << QStringList { u"100"_s, u"Ask"_s, u"text"_s };
    }
    void askStillAnswersAfterAHugeMessage()
    {
        QFETCH(QStringList, message);
        FakeCodex codex;
        codex.setMode(u"echo"_s);
        QProcess flood;
        QSignalSpy flooded(&flood, &QProcess::finished);
        flood.start(QCoreApplication::applicationDirPath() + u"/dbus_flood"_s,
                    QStringList { message[0], service, QLatin1String(PavonetIntents::objectPath),
                                  QLatin1String(PavonetIntents::interfaceName) }
                        + message.mid(1));
        // Copying and checking 100 MB through the bus takes the three processes seconds of work each, and a loaded
        // machine gives each a fraction of a core: the flood's own call waits up to 300 s for its answer.
        QVERIFY(flooded.wait(330'000));
        QTRY_VERIFY_WITH_TIMEOUT(askAnswers(u"Still there?"_s), 60000);
    }

private:
    // One question with a short wait, so that QTRY can ask again while a stalled connection is being replaced.
    bool askAnswers(const QString& question)
    {
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"caller"_s);
        QDBusMessage message = QDBusMessage::createMethodCall(service, QLatin1String(PavonetIntents::objectPath),
                                                              QLatin1String(PavonetIntents::interfaceName), u"Ask"_s);
        message << question;
        QDBusPendingReply<QString> reply = caller.asyncCall(message, 5000);
        QDBusPendingCallWatcher watcher(reply);
        QSignalSpy done(&watcher, &QDBusPendingCallWatcher::finished);
        if (!reply.isFinished() && !done.wait(10000))
            return false;
        return !reply.isError() && reply.value().endsWith(question);
    }

    PavonetIntents* m_intents = nullptr;
};

PAVONET_TEST_CLASS(TestPavonetIntents)
#include "TestPavonetIntents.moc"
