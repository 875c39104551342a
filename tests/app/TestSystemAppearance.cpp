#include "platform/SystemAppearance.h"

#include "TestRegistry.h"
#include "doubles/SessionBus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

namespace {
const char* const portalService = "org.freedesktop.portal.Desktop";
const char* const portalPath = "/org/freedesktop/portal/desktop";
const char* const portalConnection = "fake-portal";

QPalette paletteOf(const QColor& window, const QColor& text)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

// The desktop portal's settings interface, as far as the appearance is concerned. A portal of the first version
// has no ReadOne, and its Read wraps the value in one variant more.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    FakePortal(uint colorScheme, bool hasReadOne)
        : m_colorScheme(colorScheme)
        , m_hasReadOne(hasReadOne)
    {
    }

    void change(uint colorScheme)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(portalPath),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(colorScheme)));
        QDBusConnection(QString::fromLatin1(portalConnection)).send(signal);
    }

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key)
    {
        if (!m_hasReadOne) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
            return {};
        }
        return value(group, key);
    }

    QDBusVariant Read(const QString& group, const QString& key)
    {
        return QDBusVariant(QVariant::fromValue(value(group, key)));
    }

private:
    QDBusVariant value(const QString& group, const QString& key)
    {
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(m_colorScheme));
    }

    uint m_colorScheme;
    bool m_hasReadOne;
};
} // namespace

Q_DECLARE_METATYPE(Appearance)
Q_DECLARE_METATYPE(std::optional<uint>)

class TestSystemAppearance : public QObject
{
    Q_OBJECT

private slots:
    void portalPreferenceWinsOverThePalette_data()
    {
        const QPalette light = paletteOf(QColor(0xEFEFEF), QColor(0x202020));
        const QPalette dark = paletteOf(QColor(0x2A2A2A), QColor(0xE0E0E0));
        const std::optional<uint> none;

        QTest::addColumn<std::optional<uint>>("colorScheme");
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<Appearance>("expected");
        QTest::newRow("dark preference, light palette") << std::optional<uint>(1) << light << Appearance::Dark;
        QTest::newRow("light preference, dark palette") << std::optional<uint>(2) << dark << Appearance::Light;
        QTest::newRow("no preference, dark palette") << std::optional<uint>(0) << dark << Appearance::Dark;
        QTest::newRow("no preference, light palette") << std::optional<uint>(0) << light << Appearance::Light;
        QTest::newRow("no portal, dark palette") << none << dark << Appearance::Dark;
        QTest::newRow("no portal, light palette") << none << light << Appearance::Light;
        QTest::newRow("unknown value, dark palette") << std::optional<uint>(7) << dark << Appearance::Dark;
        QTest::newRow("text darker than its window")
            << none << paletteOf(QColor(0x303030), QColor(0x101010)) << Appearance::Light;
    }

    void portalPreferenceWinsOverThePalette()
    {
        QFETCH(std::optional<uint>, colorScheme);
        QFETCH(QPalette, palette);
        QFETCH(Appearance, expected);
        QCOMPARE(SystemAppearance::decide(colorScheme, palette), expected);
    }

    // Runs on a private session bus, with the portal played by a second connection of this process.
    void followsThePortalAndItsChanges_data()
    {
        QTest::addColumn<bool>("hasReadOne");
        QTest::newRow("current portal") << true;
        QTest::newRow("portal without ReadOne") << false;
    }

    void followsThePortalAndItsChanges()
    {
        QFETCH(bool, hasReadOne);
        PAVONET_SKIP_WITHOUT_SESSION_BUS();
        QGuiApplication::setPalette(paletteOf(QColor(0xEFEFEF), QColor(0x202020)));
        QDBusConnection bus
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(portalConnection));
        QVERIFY2(bus.isConnected(), "needs a session bus");
        FakePortal portal(1, hasReadOne);
        QVERIFY(bus.registerObject(QString::fromLatin1(portalPath), &portal, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QString::fromLatin1(portalService)));
        const auto release = qScopeGuard([&bus] {
            bus.unregisterService(QString::fromLatin1(portalService));
            bus.unregisterObject(QString::fromLatin1(portalPath));
            QDBusConnection::disconnectFromBus(QString::fromLatin1(portalConnection));
        });

        SystemAppearance appearance;
        QSignalSpy changed(&appearance, &SystemAppearance::changed);
        appearance.start();
        QCOMPARE(appearance.appearance(), Appearance::Light);
        QTRY_COMPARE(appearance.appearance(), Appearance::Dark);
        QCOMPARE(changed.last().at(0).value<Appearance>(), Appearance::Dark);

        portal.change(2);
        QTRY_COMPARE(appearance.appearance(), Appearance::Light);
        QCOMPARE(changed.last().at(0).value<Appearance>(), Appearance::Light);
        QCOMPARE(changed.size(), 3);
    }

    void withoutAPortalThePaletteDecides()
    {
        QGuiApplication::setPalette(paletteOf(QColor(0x2A2A2A), QColor(0xE0E0E0)));
        SystemAppearance appearance;
        QGuiApplication::setPalette(paletteOf(QColor(0xEFEFEF), QColor(0x202020)));
        QSignalSpy changed(&appearance, &SystemAppearance::changed);
        appearance.start();
        // The palette the application had when the object was made, not the one that replaced it.
        QCOMPARE(appearance.appearance(), Appearance::Dark);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.last().at(0).value<Appearance>(), Appearance::Dark);
    }
};

PAVONET_TEST_CLASS(TestSystemAppearance)
#include "TestSystemAppearance.moc"
