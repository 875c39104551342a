#include "ui/QorvTheme.h"

#include "TestRegistry.h"
#include "doubles/TestMetaTypes.h"
#include "ui/Contrast.h"

#include <QApplication>
#include <QWidget>
#include <QtTest>

class TestQorvTheme : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QorvTheme::setSystemAppearance(Appearance::Light); }

    void coloursResolveToTheValueOfTheAppearance()
    {
        QCOMPARE(QorvTheme::background().resolve(Appearance::Dark), QColor(0x1C1C1E));
        QCOMPARE(QorvTheme::background().resolve(Appearance::Light), QColor(0xF5F5F7));
        QCOMPARE(QorvTheme::panel().resolve(Appearance::Light), QColor(Qt::white));
        QCOMPARE(QorvTheme::primary().resolve(Appearance::Light), QorvTheme::primaryBtn().resolve(Appearance::Light));
        QVERIFY(QorvTheme::primary().resolve(Appearance::Dark) != QorvTheme::primaryBtn().resolve(Appearance::Dark));
        QCOMPARE(QorvTheme::primary().resolve(Appearance::Dark).alpha(), 255);
    }

    // Every text colour reads at 4.5:1 or better on every fill it is drawn on, in both appearances; white labels on
    // the filled buttons and outgoing bubbles too.
    void textsReadOnTheirFills_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QList<QColor>>("fills");
        const QList<ThemeColor> surfaces { QorvTheme::background(), QorvTheme::panel(), QorvTheme::panelSecondary(),
                                           QorvTheme::hover() };
        const QList<ThemeColor> withWarning = surfaces + QList<ThemeColor> { QorvTheme::warningFill() };
        const auto row = [](const char* name, const ThemeColor& text, const QList<ThemeColor>& fills) {
            for (const Appearance appearance : { Appearance::Light, Appearance::Dark }) {
                QList<QColor> resolved;
                for (const ThemeColor& fill : fills)
                    resolved << fill.resolve(appearance);
                QTest::addRow("%s, %s", name, appearance == Appearance::Dark ? "dark" : "light")
                    << text.resolve(appearance) << resolved;
            }
        };
        row("foreground", QorvTheme::foreground(), surfaces);
        row("muted", QorvTheme::muted(), withWarning);
        row("primary", QorvTheme::primary(), surfaces);
        row("warning", QorvTheme::warning(), withWarning);
        row("red", QorvTheme::systemRed(), surfaces);
        row("orange", QorvTheme::systemOrange(), surfaces);
        row("green", QorvTheme::systemGreen(), surfaces);
        row("blue", QorvTheme::systemBlue(), surfaces);
        row("white on filled", ThemeColor::fixed(0xFFFFFF), { QorvTheme::primaryBtn(), QorvTheme::bubbleOut() });
    }

    void textsReadOnTheirFills()
    {
        QFETCH(QColor, text);
        QFETCH(QList<QColor>, fills);
        for (const QColor& fill : fills) {
            const qreal ratio = Contrast::ratio(text, fill);
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2: %3:1").arg(text.name(), fill.name()).arg(ratio, 0, 'f', 2)));
        }
    }

    void forcedWindowDrawsItsOwnAppearanceInsideTheOther_data()
    {
        QTest::addColumn<Appearance>("system");
        QTest::addColumn<Appearance>("forced");
        QTest::newRow("light window in dark system") << Appearance::Dark << Appearance::Light;
        QTest::newRow("dark window in light system") << Appearance::Light << Appearance::Dark;
    }

    void forcedWindowDrawsItsOwnAppearanceInsideTheOther()
    {
        QFETCH(Appearance, system);
        QFETCH(Appearance, forced);
        QorvTheme::setSystemAppearance(system);

        QWidget window;
        QWidget* panel = new QWidget(&window);
        QWidget* row = new QWidget(panel);
        QWidget other;
        QorvTheme::forceAppearance(&window, forced);

        QCOMPARE(QorvTheme::appearanceOf(row), forced);
        QCOMPARE(row->palette().color(QPalette::Window), QorvTheme::background().resolve(forced));
        QCOMPARE(QorvTheme::appearanceOf(&other), system);
        QCOMPARE(other.palette().color(QPalette::Window), QorvTheme::background().resolve(system));

        // The nearest forced ancestor wins.
        QorvTheme::forceAppearance(panel, system);
        QCOMPARE(QorvTheme::appearanceOf(row), system);
    }

    void unknownForcedValueDrawsLight()
    {
        QorvTheme::setSystemAppearance(Appearance::Dark);
        QWidget window;
        window.setProperty("qorvAppearance", QStringLiteral("sepia"));
        QCOMPARE(QorvTheme::appearanceOf(&window), Appearance::Light);
    }

    void paletteRolesCarryThePalette_data()
    {
        QTest::addColumn<Appearance>("appearance");
        QTest::newRow("light") << Appearance::Light;
        QTest::newRow("dark") << Appearance::Dark;
    }

    void paletteRolesCarryThePalette()
    {
        QFETCH(Appearance, appearance);
        const QPalette palette = QorvTheme::paletteFor(appearance);
        const auto c = [appearance](const ThemeColor& color) { return color.resolve(appearance); };
        QCOMPARE(palette.color(QPalette::Window), c(QorvTheme::background()));
        QCOMPARE(palette.color(QPalette::Base), c(QorvTheme::panel()));
        QCOMPARE(palette.color(QPalette::AlternateBase), c(QorvTheme::panelSecondary()));
        QCOMPARE(palette.color(QPalette::Button), c(QorvTheme::panelSecondary()));
        QCOMPARE(palette.color(QPalette::Mid), c(QorvTheme::border()));
        QCOMPARE(palette.color(QPalette::WindowText), c(QorvTheme::foreground()));
        QCOMPARE(palette.color(QPalette::Text), c(QorvTheme::foreground()));
        QCOMPARE(palette.color(QPalette::PlaceholderText), c(QorvTheme::muted()));
        QCOMPARE(palette.color(QPalette::Midlight), c(QorvTheme::hover()));
        QCOMPARE(palette.color(QPalette::Link), c(QorvTheme::primary()));
        QCOMPARE(palette.color(QPalette::Highlight), c(QorvTheme::primary()));
        QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text), c(QorvTheme::muted()));
        QCOMPARE(palette.color(QPalette::Inactive, QPalette::Window), c(QorvTheme::background()));
    }

    void systemAppearanceRecoloursTheApplication()
    {
        QorvTheme::setSystemAppearance(Appearance::Dark);
        QCOMPARE(QorvTheme::systemAppearance(), Appearance::Dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x1C1C1E));
        QorvTheme::setSystemAppearance(Appearance::Light);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0xF5F5F7));
    }

    void hairlineIsAFaintSeparatorInEachAppearance()
    {
        const QColor dark = QorvHairline::color(Appearance::Dark);
        const QColor light = QorvHairline::color(Appearance::Light);
        QVERIFY(dark.lightness() > light.lightness());
        QVERIFY(dark.alpha() > 0 && dark.alpha() < 64);
        QVERIFY(light.alpha() > 0 && light.alpha() < 64);
    }
};

PAVONET_TEST_CLASS(TestQorvTheme)
#include "TestQorvTheme.moc"
