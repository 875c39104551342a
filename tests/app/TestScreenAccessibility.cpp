#include "TestRegistry.h"

#include "EveryScreen.h"

#include "app/AppShell.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/PavonetApp.h"
#include "app/ShellController.h"
#include "base/AppNotifications.h"
#include "base/AppPaths.h"
#include "db/ContactQueries.h"
#include "db/LocalDB.h"
#include "doubles/FakeEngine.h"
#include "doubles/FakeSecretStore.h"
#include "engines/AccountStore.h"
#include "engines/Keychain.h"
#include "engines/McpServerProcess.h"
#include "menubar/MenuBarExtra.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuTab.h"
#include "menubar/PavonetMenuBarView.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "ui/AccessibleNames.h"
#include "web/SessionStore.h"
#include "web/WebApi.h"

#include <QAccessible>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

namespace TestScreenAccessibilityFile {
namespace {
// What a screen reader lists as a control a user works with (the roles the a11y-tree tool checks).
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// Every shown control under `root` that a screen reader cannot name or a keyboard cannot reach.
QStringList faults(QWidget* root)
{
    QStringList found;
    QList<QAccessibleInterface*> pending { QAccessible::queryAccessibleInterface(root) };
    while (!pending.isEmpty()) {
        QAccessibleInterface* node = pending.takeLast();
        if (!node || !node->isValid() || node->state().invisible)
            continue;
        auto* widget = qobject_cast<QWidget*>(node->object());
        if (widget && !widget->isVisible())
            continue;
        if (isControl(node->role()) && widget) {
            QStringList why;
            if (node->text(QAccessible::Name).trimmed().isEmpty())
                why << QStringLiteral("no name");
            if (!node->state().focusable)
                why << QStringLiteral("no focus");
            if (!why.isEmpty())
                found << why.join(QStringLiteral(", ")) + QStringLiteral(": ") + EveryScreen::pathOf(widget);
        }
        for (int i = 0; i < node->childCount(); ++i)
            pending << node->child(i);
    }
    return found;
}

} // namespace

// Walks the accessibility tree of each main screen, signed in with one account and one conversation, and of each tab
// of the tray panel: every control shown has a name and takes the keyboard focus.
class TestScreenAccessibility final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EveryScreen::useFreePorts();
        AccessibleNames::install();
    }

    void everyShownControlIsNamedAndFocusable()
    {
        QStringList all;
        const auto look = [&all](const QString& screen, QWidget* root) {
            // Lists and panes fill in from reads on workers; give them their turn first.
            QTest::qWait(400);
            for (const QString& fault : faults(root))
                all << screen + QStringLiteral(": ") + fault;
        };
        EveryScreen::walk(look);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(all.isEmpty(), qPrintable(QStringLiteral("\n") + all.join(QLatin1Char('\n'))));
    }
};

PAVONET_TEST_CLASS(TestScreenAccessibility)
} // namespace TestScreenAccessibilityFile
#include "TestScreenAccessibility.moc"
