#include "platform/LauncherBadgeSink.h"

#include "TestRegistry.h"
#include "doubles/SessionBus.h"

#include <QDBusConnection>
#include <QtTest>

namespace {
const QString listenerConnection = QStringLiteral("badge-listener");
} // namespace

// What a dock sees: the Update signals on the bus.
class LauncherEntryListener : public QObject
{
    Q_OBJECT

public:
    QList<QPair<QString, QVariantMap>> updates;

public slots:
    void update(const QString& appUri, const QVariantMap& properties) { updates.append({ appUri, properties }); }
};

class TestLauncherBadgeSink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PAVONET_SKIP_WITHOUT_SESSION_BUS(); }

    void countReachesTheDockAndZeroHidesIt()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, listenerConnection);
        LauncherEntryListener listener;
        // QtDBus subscribes to bus signals by slot signature.
        QVERIFY(bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                            QStringLiteral("Update"), &listener, SLOT(update(QString, QVariantMap))));
        LauncherBadgeSink sink;

        sink.setCount(3);
        sink.setCount(0);

        QTRY_COMPARE(listener.updates.size(), 2);
        QCOMPARE(listener.updates.at(0).first, QStringLiteral("application://com.qorv.pavonet.desktop"));
        QCOMPARE(listener.updates.at(0).second.value(QStringLiteral("count")), QVariant(qint64(3)));
        QCOMPARE(listener.updates.at(0).second.value(QStringLiteral("count-visible")), QVariant(true));
        QCOMPARE(listener.updates.at(1).second.value(QStringLiteral("count")), QVariant(qint64(0)));
        QCOMPARE(listener.updates.at(1).second.value(QStringLiteral("count-visible")), QVariant(false));
        QDBusConnection::disconnectFromBus(listenerConnection);
    }
};

PAVONET_TEST_CLASS(TestLauncherBadgeSink)
#include "TestLauncherBadgeSink.moc"
