#include "platform/FreedesktopNotifier.h"

#include "TestRegistry.h"
#include "base/AppNotifications.h"
#include "base/Scheduler.h"
#include "doubles/SessionBus.h"
#include "engines/Notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString serverConnection = QStringLiteral("fake-notification-server");
const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

QStringList capturedLines;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    capturedLines << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

SystemNotifier::Request approvalRequest(const QString& identifier, const QString& body)
{
    SystemNotifier::Request request;
    request.identifier = identifier;
    request.title = QStringLiteral("Ana");
    request.subtitle = QStringLiteral("Outbound message — Approve sends it");
    request.body = body;
    request.actions = { { QStringLiteral("QORV_APPROVE"), QStringLiteral("Approve") },
                        { QStringLiteral("QORV_REJECT"), QStringLiteral("Reject") } };
    request.userInfo = { { QStringLiteral("approvalKind"), QStringLiteral("draft") },
                         { QStringLiteral("approvalId"), QStringLiteral("d1") } };
    return request;
}
} // namespace

// A notification server on its own connection to the private bus, as the desktop's would be.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    QList<Call> calls;
    QStringList capabilities { QStringLiteral("actions"), QStringLiteral("body") };

public slots:
    QStringList GetCapabilities() { return capabilities; }

    uint Notify(const QString& appName, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int)
    {
        calls << Call { appName, replacesId, summary, body, actions, hints };
        return replacesId != 0 ? replacesId : ++m_lastId;
    }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    uint m_lastId = 40;
};

class TestFreedesktopNotifier : public QObject
{
    Q_OBJECT

private:
    void startServer(FakeNotificationServer& server)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, serverConnection);
        QVERIFY(bus.isConnected());
        QVERIFY(bus.registerObject(objectPath, &server,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(bus.registerService(serviceName));
    }

private slots:
    void initTestCase() { PAVONET_SKIP_WITHOUT_SESSION_BUS(); }

    void cleanup()
    {
        QDBusConnection bus(serverConnection);
        if (bus.isConnected()) {
            bus.unregisterService(serviceName);
            bus.unregisterObject(objectPath);
        }
        QDBusConnection::disconnectFromBus(serverConnection);
    }

    void postsWithActionsAndReplacesByIdentifier()
    {
        FakeNotificationServer server;
        startServer(server);
        FreedesktopNotifier notifier;

        // Both leave before the server has answered anything: the second waits to replace the first.
        notifier.post(approvalRequest(QStringLiteral("approval-draft-d1"), QStringLiteral("See you")));
        notifier.post(approvalRequest(QStringLiteral("approval-draft-d1"), QStringLiteral("See you soon")));
        QTRY_COMPARE(server.calls.size(), 2);
        notifier.post(approvalRequest(QStringLiteral("approval-draft-d2"), QStringLiteral("Other")));
        QTRY_COMPARE(server.calls.size(), 3);

        const FakeNotificationServer::Call& first = server.calls.at(0);
        QCOMPARE(first.appName, QStringLiteral("Pavonet"));
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.summary, QStringLiteral("Ana"));
        QCOMPARE(first.body, QStringLiteral("Outbound message — Approve sends it\nSee you"));
        QCOMPARE(first.actions, (QStringList { "default", "", "QORV_APPROVE", "Approve", "QORV_REJECT", "Reject" }));
        QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("com.qorv.pavonet"));
        QVERIFY(first.hints.contains(QStringLiteral("sound-name")));
        QCOMPARE(server.calls.at(1).replacesId, 41u);
        QCOMPARE(server.calls.at(1).body, QStringLiteral("Outbound message — Approve sends it\nSee you soon"));
        QCOMPARE(server.calls.at(2).replacesId, 0u);
    }

    void bodyIsEscapedOnlyForServersThatReadMarkup_data()
    {
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain text server") << false << "<b>Tom</b> & Jerry";
        QTest::newRow("markup server") << true << "&lt;b&gt;Tom&lt;/b&gt; &amp; Jerry";
    }

    void bodyIsEscapedOnlyForServersThatReadMarkup()
    {
        QFETCH(bool, markup);
        QFETCH(QString, body);
        FakeNotificationServer server;
        if (markup)
            server.capabilities << QStringLiteral("body-markup");
        startServer(server);
        FreedesktopNotifier notifier;
        SystemNotifier::Request request = approvalRequest(QStringLiteral("m1"), QStringLiteral("<b>Tom</b> & Jerry"));
        request.subtitle.clear();

        notifier.post(request);

        QTRY_COMPARE(server.calls.size(), 1);
        QCOMPARE(server.calls.first().body, body);
    }

    void actionsOfOurNotificationsComeBackUntilClosed()
    {
        FakeNotificationServer server;
        startServer(server);
        FreedesktopNotifier notifier;
        QSignalSpy responded(&notifier, &SystemNotifier::responded);
        const SystemNotifier::Request request = approvalRequest(QStringLiteral("approval-draft-d1"), {});
        notifier.post(request);
        QTRY_COMPARE(server.calls.size(), 1);

        emit server.ActionInvoked(99, QStringLiteral("QORV_APPROVE"));
        emit server.ActionInvoked(41, QStringLiteral("QORV_REJECT"));
        QTRY_COMPARE(responded.count(), 1);
        QCOMPARE(responded.at(0).at(0).toString(), QStringLiteral("QORV_REJECT"));
        QCOMPARE(responded.at(0).at(1).toMap(), request.userInfo);

        emit server.NotificationClosed(41, 2);
        emit server.ActionInvoked(41, QStringLiteral("QORV_APPROVE"));
        // A second notification whose click, once it comes back, shows the closing above was handled too.
        notifier.post(approvalRequest(QStringLiteral("probe"), {}));
        QTRY_COMPARE(server.calls.size(), 2);
        emit server.ActionInvoked(42, QStringLiteral("default"));
        QTRY_COMPARE(responded.count(), 2);
        QCOMPARE(responded.at(1).at(0).toString(), QStringLiteral("default"));

        notifier.post(request);
        QTRY_COMPARE(server.calls.size(), 3);
        QCOMPARE(server.calls.at(2).replacesId, 0u);
    }

    void approveButtonReachesTheApplication()
    {
        FakeNotificationServer server;
        startServer(server);
        FreedesktopNotifier system;
        Notifier notifier(&system, Scheduler::system());
        QSignalSpy posted(AppNotifications::instance(), &AppNotifications::posted);
        notifier.bootstrap();
        notifier.notifyApproval(QStringLiteral("draft"), QStringLiteral("d9"), QStringLiteral("Ana"),
                                QStringLiteral("See you"));
        QTRY_COMPARE(server.calls.size(), 1);

        emit server.ActionInvoked(41, QStringLiteral("QORV_APPROVE"));

        QTRY_COMPARE(posted.count(), 1);
        QCOMPARE(posted.at(0).at(0).toString(), QStringLiteral("qorv.approvalAction"));
        QCOMPARE(posted.at(0).at(1).toMap(),
                 (QVariantMap { { QStringLiteral("kind"), QStringLiteral("draft") },
                                { QStringLiteral("id"), QStringLiteral("d9") },
                                { QStringLiteral("action"), QStringLiteral("approve") } }));
    }

    void withoutBusOrServerOneLineAndNothingElse_data()
    {
        QTest::addColumn<bool>("bus");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no session bus") << false << "no session bus";
        QTest::newRow("no notification server") << true << "no notification server";
    }

    void withoutBusOrServerOneLineAndNothingElse()
    {
        QFETCH(bool, bus);
        QFETCH(QString, reason);
        const QDBusConnection connection = bus
            ? QDBusConnection::sessionBus()
            : QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
        QCOMPARE(connection.isConnected(), bus);
        FreedesktopNotifier system(connection);
        QSignalSpy unavailable(&system, &SystemNotifier::unavailable);
        Notifier notifier(&system, Scheduler::system());
        capturedLines.clear();
        previousHandler = qInstallMessageHandler(captureMessage);

        notifier.bootstrap();
        notifier.notifyApproval(QStringLiteral("draft"), QStringLiteral("d1"), QStringLiteral("Ana"), {});
        QTRY_COMPARE(unavailable.count(), 1);
        notifier.notifyMessage(QStringLiteral("ct:SMS:1"), QStringLiteral("Ana"), QStringLiteral("SMS"), {});
        notifier.notifyApproval(QStringLiteral("draft"), QStringLiteral("d2"), QStringLiteral("Ana"), {});
        system.post(approvalRequest(QStringLiteral("direct"), {}));
        qInstallMessageHandler(previousHandler);

        QCOMPARE(unavailable.count(), 1);
        QCOMPARE(capturedLines.size(), 1);
        QVERIFY2(capturedLines.first().contains(reason), qPrintable(capturedLines.first()));
        QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
    }
};

PAVONET_TEST_CLASS(TestFreedesktopNotifier)
#include "TestFreedesktopNotifier.moc"
