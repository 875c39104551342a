#include "ui/ThemeTint.h"

#include "TestRegistry.h"
#include "ui/QorvTheme.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

class TestThemeTint : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QorvTheme::setSystemAppearance(Appearance::Light); }

    // Colours resolved once at build time stayed in the appearance the screen was built in.
    void coloursFollowALiveSwitchOfTheApplication()
    {
        QorvTheme::setSystemAppearance(Appearance::Light);
        QWidget window;
        auto* label = new QLabel(QStringLiteral("Mail"), &window);
        auto* field = new QLineEdit(&window);
        ThemeTint::setColor(label, QPalette::WindowText, QorvTheme::muted());
        ThemeTint::setStyleSheet(field, [](Appearance appearance) {
            return QStringLiteral("QLineEdit { background: %1; }")
                .arg(QorvTheme::panelSecondary().resolve(appearance).name());
        });
        window.show();
        QCOMPARE(label->palette().color(QPalette::WindowText), QorvTheme::muted().light());

        QorvTheme::setSystemAppearance(Appearance::Dark);
        QTRY_COMPARE(label->palette().color(QPalette::WindowText), QorvTheme::muted().dark());
        QVERIFY(field->styleSheet().contains(QorvTheme::panelSecondary().dark().name()));

        QorvTheme::setSystemAppearance(Appearance::Light);
        QTRY_COMPARE(label->palette().color(QPalette::WindowText), QorvTheme::muted().light());
        QVERIFY(field->styleSheet().contains(QorvTheme::panelSecondary().light().name()));
    }

    void aForcedWindowAndANewParentRecolour()
    {
        QWidget light;
        QWidget dark;
        QorvTheme::forceAppearance(&dark, Appearance::Dark);
        auto* label = new QLabel(QStringLiteral("Notes"), &light);
        ThemeTint::setColor(label, QPalette::WindowText, QorvTheme::foreground());
        QCOMPARE(label->palette().color(QPalette::WindowText), QorvTheme::foreground().light());

        label->setParent(&dark);
        QCOMPARE(label->palette().color(QPalette::WindowText), QorvTheme::foreground().dark());
        QorvTheme::forceAppearance(&dark, Appearance::Light);
        QCOMPARE(label->palette().color(QPalette::WindowText), QorvTheme::foreground().light());
    }

    // A row that changes its colour keeps the last one through a switch, not the first.
    void aSecondColourForTheSameRoleReplacesTheFirst()
    {
        QWidget window;
        auto* label = new QLabel(QStringLiteral("Contacts"), &window);
        ThemeTint::setColor(label, QPalette::WindowText, QorvTheme::muted());
        ThemeTint::setColor(label, QPalette::WindowText, QorvTheme::foreground());
        QorvTheme::setSystemAppearance(Appearance::Dark);
        QTRY_COMPARE(label->palette().color(QPalette::WindowText), QorvTheme::foreground().dark());
    }
};

PAVONET_TEST_CLASS(TestThemeTint)
#include "TestThemeTint.moc"
