#include "engines/Notifier.h"

#include "TestRegistry.h"
#include "base/AppNotifications.h"
#include "doubles/FakeSystemNotifier.h"
#include "doubles/ManualScheduler.h"

#include <QSettings>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

namespace TestNotifierFile {
namespace {
const QString ana = QStringLiteral("ct:WHATSAPP:4915112345678");
const QString ben = QStringLiteral("ct:WHATSAPP:4915187654321");

QStringList capturedLines;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    capturedLines << message;
    if (previousHandler)
        previousHandler(type, context, message);
}
} // namespace

class TestNotifier : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().remove(Notifier::notifyOnNewMessageKey); }
    void cleanup() { QSettings().remove(Notifier::notifyOnNewMessageKey); }

    void oneMessageNotificationPerContactInFourSeconds()
    {
        FakeSystemNotifier system;
        ManualScheduler clock;
        Notifier notifier(&system, clock);

        notifier.notifyMessage(ana, QStringLiteral("Ana"), QStringLiteral("WHATSAPP"), QStringLiteral("one"));
        clock.advance(2000);
        notifier.notifyMessage(ana, QStringLiteral("Ana"), QStringLiteral("WHATSAPP"), QStringLiteral("two"));
        notifier.notifyMessage(ben, QStringLiteral("Ben"), QStringLiteral("WHATSAPP"), QStringLiteral("hi"));
        // Five seconds after the first: the suppressed second message did not extend the interval.
        clock.advance(3000);
        notifier.notifyMessage(ana, QStringLiteral("Ana"), QStringLiteral("WHATSAPP"), QStringLiteral("three"));
        clock.advance(3999);
        notifier.notifyMessage(ana, QStringLiteral("Ana"), QStringLiteral("WHATSAPP"), QStringLiteral("four"));

        QStringList bodies;
        for (const SystemNotifier::Request& request : system.posted())
            bodies << request.body;
        QCOMPARE(bodies, (QStringList { QStringLiteral("one"), QStringLiteral("hi"), QStringLiteral("three") }));
    }

    void preferenceTurnsBothKindsOff_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << QVariant() << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false as kept in the settings file") << QVariant(QStringLiteral("false")) << false;
        QTest::newRow("not a boolean") << QVariant(0) << true;
    }

    void preferenceTurnsBothKindsOff()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, shown);
        if (stored.isValid())
            QSettings().setValue(Notifier::notifyOnNewMessageKey, stored);
        FakeSystemNotifier system;
        ManualScheduler clock;
        Notifier notifier(&system, clock);

        notifier.notifyMessage(ana, QStringLiteral("Ana"), QStringLiteral("WHATSAPP"), QStringLiteral("hello"));
        notifier.notifyApproval(QStringLiteral("draft"), QStringLiteral("d1"), QStringLiteral("Ana"),
                                QStringLiteral("See you"));

        QCOMPARE(system.posted().size(), shown ? 2 : 0);
    }

    void messageNotificationContent()
    {
        FakeSystemNotifier system;
        ManualScheduler clock;
        Notifier notifier(&system, clock);
        // Each thumb with its skin tone is one character of four UTF-16 units.
        const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");

        notifier.notifyMessage(ana, QString(), QStringLiteral("gmail"), thumb.repeated(500));
        notifier.notifyMessage(ben, QStringLiteral("Ben"), QStringLiteral("WHATSAPP"), QStringLiteral("short"));

        QCOMPARE(system.posted().size(), 2);
        const SystemNotifier::Request& first = system.posted().at(0);
        QCOMPARE(first.title, QStringLiteral("New message"));
        QCOMPARE(first.subtitle, QStringLiteral("Email"));
        QCOMPARE(first.body, thumb.repeated(180));
        QCOMPARE(first.userInfo, (QVariantMap { { QStringLiteral("contactId"), ana } }));
        QCOMPARE(first.threadId, ana);
        QVERIFY(first.actions.isEmpty());
        QVERIFY(first.sound);
        const SystemNotifier::Request& second = system.posted().at(1);
        QCOMPARE(second.title, QStringLiteral("Ben"));
        QVERIFY(!QUuid::fromString(first.identifier).isNull());
        QCOMPARE(first.identifier, first.identifier.toUpper());
        QVERIFY(first.identifier != second.identifier);
    }

    void approvalNotificationContent_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("draft") << "draft"
                               << "Ana"
                               << "Ana"
                               << "Outbound message — Approve sends it";
        QTest::newRow("failed draft") << "draft_failed"
                                      << "Ana"
                                      << "Ana"
                                      << "Outbound message failed — Approve retries";
        QTest::newRow("proposal") << "proposal"
                                  << "Call note"
                                  << "Call note"
                                  << "CRM update proposal";
        QTest::newRow("decision") << "decision"
                                  << "Deploy"
                                  << "Deploy"
                                  << "Agent decision";
        QTest::newRow("failure notice, no title") << "approval_error"
                                                  << ""
                                                  << "Approval needed"
                                                  << "Approval needed";
    }

    void approvalNotificationContent()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, shownTitle);
        QFETCH(QString, subtitle);
        FakeSystemNotifier system;
        ManualScheduler clock;
        Notifier notifier(&system, clock);

        notifier.notifyApproval(kind, QStringLiteral("x1"), title, QStringLiteral("b").repeated(300));
        notifier.notifyApproval(kind, QStringLiteral("x1"), title, QStringLiteral("again"));

        QCOMPARE(system.posted().size(), 2);
        const SystemNotifier::Request& request = system.posted().first();
        QCOMPARE(request.identifier, QStringLiteral("approval-%1-x1").arg(kind));
        QCOMPARE(system.posted().at(1).identifier, request.identifier);
        QCOMPARE(request.title, shownTitle);
        QCOMPARE(request.subtitle, subtitle);
        QCOMPARE(request.body.size(), 180);
        QCOMPARE(request.threadId, QStringLiteral("qorv.approvals"));
        QCOMPARE(request.userInfo,
                 (QVariantMap { { QStringLiteral("approvalKind"), kind }, { QStringLiteral("approvalId"), "x1" } }));
        QCOMPARE(request.actions.size(), 2);
        QCOMPARE(request.actions.at(0).id, QStringLiteral("QORV_APPROVE"));
        QCOMPARE(request.actions.at(0).title, QStringLiteral("Approve"));
        QCOMPARE(request.actions.at(1).id, QStringLiteral("QORV_REJECT"));
        QCOMPARE(request.actions.at(1).title, QStringLiteral("Reject"));
    }

    void clicksBecomeApplicationNotifications_data()
    {
        QTest::addColumn<bool>("approval");
        QTest::addColumn<QString>("actionId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<int>("raises");
        const auto action = [](const QString& word) {
            return QVariant(QVariantMap { { QStringLiteral("kind"), QStringLiteral("draft") },
                                          { QStringLiteral("id"), QStringLiteral("d7") },
                                          { QStringLiteral("action"), word } });
        };
        QTest::newRow("Approve button") << true << "QORV_APPROVE"
                                        << "qorv.approvalAction" << action(QStringLiteral("approve")) << 0;
        QTest::newRow("Reject button") << true << "QORV_REJECT"
                                       << "qorv.approvalAction" << action(QStringLiteral("reject")) << 0;
        QTest::newRow("click on an approval") << true << "default"
                                              << "qorv.approvalAction" << action(QStringLiteral("open")) << 1;
        QTest::newRow("click on a message") << false << "default"
                                            << "qorv.openConversation" << QVariant(ana) << 1;
    }

    void clicksBecomeApplicationNotifications()
    {
        QFETCH(bool, approval);
        QFETCH(QString, actionId);
        QFETCH(QString, name);
        QFETCH(QVariant, object);
        QFETCH(int, raises);
        FakeSystemNotifier system;
        ManualScheduler clock;
        Notifier notifier(&system, clock);
        QSignalSpy raised(&notifier, &Notifier::raiseRequested);
        QSignalSpy posted(AppNotifications::instance(), &AppNotifications::posted);
        if (approval)
            notifier.notifyApproval(QStringLiteral("draft"), QStringLiteral("d7"), QStringLiteral("Ana"), {});
        else
            notifier.notifyMessage(ana, QStringLiteral("Ana"), QStringLiteral("WHATSAPP"), QStringLiteral("hi"));

        QVERIFY(system.respond(system.posted().constFirst().identifier, actionId));

        QCOMPARE(posted.count(), 1);
        QCOMPARE(posted.at(0).at(0).toString(), name);
        QCOMPARE(posted.at(0).at(1), object);
        QCOMPARE(raised.count(), raises);
    }

    void responseWithoutOurKeysDoesNothing()
    {
        FakeSystemNotifier system;
        ManualScheduler clock;
        Notifier notifier(&system, clock);
        QSignalSpy raised(&notifier, &Notifier::raiseRequested);
        QSignalSpy posted(AppNotifications::instance(), &AppNotifications::posted);

        emit system.responded(QStringLiteral("default"), QVariantMap { { QStringLiteral("approvalKind"), 3 } });
        emit system.responded(QStringLiteral("QORV_APPROVE"), {});

        QCOMPARE(posted.count(), 0);
        QCOMPARE(raised.count(), 0);
    }

    void unavailableNotificationsLogOnceAndPostNothing()
    {
        FakeSystemNotifier system;
        system.setUnavailable(QStringLiteral("no session bus"));
        ManualScheduler clock;
        Notifier notifier(&system, clock);
        capturedLines.clear();
        previousHandler = qInstallMessageHandler(captureMessage);

        notifier.bootstrap();
        for (int i = 0; i < 3; ++i) {
            clock.advance(5000);
            notifier.notifyMessage(ana, QStringLiteral("Ana"), QStringLiteral("WHATSAPP"), QStringLiteral("hi"));
            notifier.notifyApproval(QStringLiteral("draft"), QString::number(i), QStringLiteral("Ana"), {});
        }
        qInstallMessageHandler(previousHandler);

        QCOMPARE(capturedLines.size(), 1);
        QVERIFY(capturedLines.first().contains(QStringLiteral("no session bus")));
        QVERIFY(system.posted().isEmpty());
    }
};

PAVONET_TEST_CLASS(TestNotifier)
} // namespace TestNotifierFile
#include "TestNotifier.moc"
