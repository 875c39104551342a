#include "AI/PavonetIntents.h"

#include "AI/AskJexIntent.h"
#include "TestRegistry.h"
#include "doubles/FakeCodex.h"
#include "doubles/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QJsonObject>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
const QString service = u"com.qorv.pavonet.test"_s;
} // namespace

// Runs on a private session bus; the caller is a second connection, as another program would be.
class TestPavonetIntents final : public QObject
{
    Q_OBJECT

private:
    QDBusPendingReply<QString> call(const QString& question)
    {
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"caller"_s);
        QDBusMessage message = QDBusMessage::createMethodCall(service, QLatin1String(PavonetIntents::objectPath),
                                                              QLatin1String(PavonetIntents::interfaceName), u"Ask"_s);
        message << question;
        QDBusPendingReply<QString> reply = caller.asyncCall(message, 20000);
        QDBusPendingCallWatcher watcher(reply);
        QSignalSpy done(&watcher, &QDBusPendingCallWatcher::finished);
        [&] { QVERIFY(reply.isFinished() || done.wait(20000)); }();
        return reply;
    }

private slots:
    void initTestCase()
    {
        PAVONET_SKIP_WITHOUT_SESSION_BUS();
        m_intents = new PavonetIntents(this);
        QVERIFY(m_intents->registerOn(QDBusConnection::sessionBus(), service));
    }

    void askReturnsTheAnswerOfTheTrimmedQuestion()
    {
        FakeCodex codex;
        codex.setMode(u"echo"_s);
        const QDBusPendingReply<QString> reply = call(u"  When is the meeting?\n"_s);
        QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
        QCOMPARE(reply.value(), AskJexIntent::instructions() + u"\n\nWhen is the meeting?"_s);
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

private:
    PavonetIntents* m_intents = nullptr;
};

PAVONET_TEST_CLASS(TestPavonetIntents)
#include "TestPavonetIntents.moc"
