#include "TestRegistry.h"

#include "app/AppShell.h"
#include "app/ShellController.h"
#include "app/TopHubBar.h"
#include "base/AppNotifications.h"
#include "base/Scheduler.h"
#include "db/LocalDB.h"
#include "doubles/FakeSecretStore.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalView.h"
#include "web/SessionStore.h"
#include "web/WebSync.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A shell whose screens are labels named after what they show, counting how many were built.
struct Shell
{
    FakeSecretStore secrets;
    Keychain keychain { secrets };
    SessionStore session { keychain };
    LocalDB db;
    EngineManager engine { db, keychain, Scheduler::system() };
    WebSync webSync;
    // Shown in the Jex screen when set.
    LocalProcessTerminal* terminal = nullptr;
    QStringList built;
    std::unique_ptr<AppShell> shell;

    Shell()
    {
        MainWindowStores stores {};
        stores.engine = &engine;
        stores.session = &session;
        stores.webSync = &webSync;
        ShellScreens screens;
        screens.area
            = [this](NavItem area, QWidget* parent) -> QWidget* { return make(navItemRawValue(area), parent); };
        screens.settings = [this](const QString& section, QWidget* parent) -> QWidget* {
            return make(section.isEmpty() ? QStringLiteral("settings") : QStringLiteral("settings:") + section, parent);
        };
        shell = std::make_unique<AppShell>(stores, screens);
    }

    QWidget* make(const QString& name, QWidget* parent)
    {
        built << name;
        auto* screen = new QWidget(parent);
        screen->setObjectName(name);
        auto* layout = new QVBoxLayout(screen);
        layout->addWidget(new QLabel(name, screen));
        auto* field = new QLineEdit(screen);
        field->setObjectName(name + QStringLiteral(".field"));
        layout->addWidget(field);
        if (terminal && name == QStringLiteral("jex"))
            layout->addWidget(new TerminalView(terminal, screen));
        return screen;
    }

    QString shown() const { return shell->currentScreen()->objectName(); }
};
} // namespace

class TestAppShell final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void showsTheStoredAreaFirst()
    {
        QSettings().setValue(ShellController::selectedNavKey, QStringLiteral("ops"));
        Shell s;
        QCOMPARE(s.shown(), QStringLiteral("ops"));
        QCOMPARE(s.built, QStringList { "ops" });
    }

    // An area is built on its first visit and kept, with what was typed into it, while the others and Settings show;
    // Settings is built each time it opens and goes when it closes.
    void anAreaIsKeptAcrossSwitchesAndSettingsIsNot()
    {
        Shell s;
        s.shell->show();
        s.shell->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.shell.get(), TestWait::timeoutMs));
        QPointer<QWidget> inbox = s.shell->currentScreen();
        auto* field = inbox->findChild<QLineEdit*>(QStringLiteral("inbox.field"));
        QTest::keyClicks(field, QStringLiteral("half a thought"));

        QTest::keyClick(s.shell.get(), Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(s.shown(), QStringLiteral("gtm"));
        QVERIFY(inbox && inbox->isHidden());
        s.shell->controller()->openSettings();
        QTRY_COMPARE(s.shown(), QStringLiteral("settings"));
        QPointer<QWidget> settings = s.shell->currentScreen();
        QTest::keyClick(s.shell.get(), Qt::Key_5, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(s.shown(), QStringLiteral("inbox"));
        QCOMPARE(s.shell->currentScreen(), inbox.data());
        QVERIFY(inbox->isVisible());
        QCOMPARE(field->text(), QStringLiteral("half a thought"));
        QTRY_VERIFY(settings.isNull());

        s.shell->controller()->openSettings();
        QTRY_COMPARE(s.shown(), QStringLiteral("settings"));
        QTest::keyClick(s.shell.get(), Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(s.shown(), QStringLiteral("gtm"));
        QCOMPARE(s.built, (QStringList { "inbox", "gtm", "settings", "settings" }));
    }

    void openSettingsBuildsOnlyTheSettingsScreen()
    {
        Shell s;
        s.shell->controller()->selectArea(NavItem::Ops);
        QTRY_COMPARE(s.shown(), QStringLiteral("ops"));
        AppNotifications::post(NotificationName::openSettings);
        QTRY_COMPARE(s.shown(), QStringLiteral("settings"));
        QCOMPARE(s.built, (QStringList { "inbox", "ops", "settings" }));

        // Closing Settings with the gear shows the inbox behind it.
        s.shell->controller()->toggleSettings();
        QTRY_COMPARE(s.shown(), QStringLiteral("inbox"));
    }

    void openSettingsWithASectionShowsThatSection()
    {
        Shell s;
        AppNotifications::post(NotificationName::openSettings, QStringLiteral("ai"));
        QTRY_COMPARE(s.shown(), QStringLiteral("settings:ai"));
        // Asked again for what is shown: nothing is rebuilt; for another section, over Settings already shown: it is.
        AppNotifications::post(NotificationName::openSettings, QStringLiteral("ai"));
        AppNotifications::post(NotificationName::openSettings);
        QCoreApplication::processEvents();
        AppNotifications::post(NotificationName::openSettings, QStringLiteral("channels"));
        QTRY_COMPARE(s.shown(), QStringLiteral("settings:channels"));
        QCOMPARE(s.built, (QStringList { "inbox", "settings:ai", "settings:channels" }));
        // Closed and opened from the gear: the screen's own first section.
        s.shell->controller()->toggleSettings();
        QTRY_COMPARE(s.shown(), QStringLiteral("inbox"));
        s.shell->controller()->toggleSettings();
        QTRY_COMPARE(s.shown(), QStringLiteral("settings"));
    }

    // Each area has a chord of its own; Tab walks the tabs, the gear and the profile button, in that order.
    void areasAreReachedFromTheKeyboard()
    {
        Shell s;
        s.shell->show();
        s.shell->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.shell.get(), TestWait::timeoutMs));
        QTest::keyClick(s.shell.get(), Qt::Key_6, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(s.shown(), QStringLiteral("dev"));
        QTest::keyClick(s.shell.get(), Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(s.shown(), QStringLiteral("gtm"));

        QWidget* first = s.shell->findChild<QWidget*>(QStringLiteral("topnav.jex"));
        first->setFocus(Qt::TabFocusReason);
        QStringList order;
        for (QWidget* at = first; order.size() < 8; at = at->nextInFocusChain()) {
            if (at->focusPolicy() & Qt::TabFocus && at->isVisible() && s.shell->topBar()->isAncestorOf(at))
                order << (at->accessibleName().isEmpty() ? at->toolTip() : at->accessibleName());
        }
        QCOMPARE(order.mid(0, 6), (QStringList { "Jex", "GTM", "CX", "Ops", "Inbox", "DEV" }));
        QCOMPARE(order.at(6), QStringLiteral("Settings"));
    }

    // Hiding the screen that held the focus used to hand it to the first area tab, so Jex looked chosen everywhere.
    void aSwitchFocusesTheNewScreensFirstControl()
    {
        Shell s;
        s.shell->show();
        s.shell->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.shell.get(), TestWait::timeoutMs));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("inbox.field"));

        QTest::keyClick(s.shell.get(), Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(s.shown(), QStringLiteral("gtm"));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("gtm.field"));

        QTest::mouseClick(s.shell->findChild<QWidget*>(QStringLiteral("topnav.ops")), Qt::LeftButton);
        QTRY_COMPARE(s.shown(), QStringLiteral("ops"));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ops.field"));

        s.shell->controller()->openSettings();
        QTRY_COMPARE(s.shown(), QStringLiteral("settings"));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("settings.field"));

        // A tab the user reached with Tab and pressed keeps the focus there.
        QWidget* cx = s.shell->findChild<QWidget*>(QStringLiteral("topnav.cx"));
        cx->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cx, Qt::Key_Space);
        QTRY_COMPARE(s.shown(), QStringLiteral("cx"));
        QCOMPARE(QApplication::focusWidget(), cx);

        // An area's key takes the keyboard into the area from a tab too, also into the area shown already.
        QTest::keyClick(cx, Qt::Key_4, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(s.shown(), QStringLiteral("ops"));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ops.field"));
        QWidget* ops = s.shell->findChild<QWidget*>(QStringLiteral("topnav.ops"));
        ops->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ops, Qt::Key_4, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ops.field"));
    }

    // The area keys switch from a focused shell and type nothing into it, also while the window is not active, when Qt
    // matches no shortcut (a display without a window manager activates no window).
    void areaKeysSwitchFromAFocusedShell()
    {
        LocalProcessTerminal terminal;
        PtyProcess::Launch launch;
        launch.program = QStringLiteral("/bin/sh");
        // cat -v shows every byte the shell would get, ESC as ^[.
        launch.arguments = { QStringLiteral("-c"), QStringLiteral("stty raw -echo; echo ready; exec cat -v") };
        launch.environment = { QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("TERM=xterm-256color") };
        QVERIFY(terminal.startProcess(launch).ok());
        QTRY_VERIFY(terminal.emulator().screenText().contains(QStringLiteral("ready")));
        Shell s;
        s.terminal = &terminal;
        s.shell->show();
        s.shell->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.shell.get(), TestWait::timeoutMs));
        const auto focusedShell = [&s] {
            s.shell->controller()->selectArea(NavItem::Jex);
            QTRY_VERIFY(qobject_cast<TerminalView*>(s.shell->window()->focusWidget()));
        };

        focusedShell();
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(s.shown(), QStringLiteral("gtm"));

        focusedShell();
        if (QTest::currentTestFailed())
            return;
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, TestWait::timeoutMs));
        QTest::keyClick(s.shell->window()->focusWidget(), Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(s.shown(), QStringLiteral("cx"));

        terminal.sendText(QStringLiteral("end"));
        QTRY_VERIFY(terminal.emulator().screenText().contains(QStringLiteral("end")));
        QVERIFY2(!terminal.emulator().screenText().contains(QStringLiteral("^[")),
                 qPrintable(terminal.emulator().screenText()));
    }

    void changingAreaBehindSettingsKeepsSettings()
    {
        Shell s;
        s.shell->controller()->openSettings();
        QTRY_COMPARE(s.shown(), QStringLiteral("settings"));
        AppNotifications::post(NotificationName::openConversation);
        QTRY_COMPARE(s.shown(), QStringLiteral("inbox"));
        QCOMPARE(s.built, (QStringList { "inbox", "settings" }));
    }
};

PAVONET_TEST_CLASS(TestAppShell)
#include "TestAppShell.moc"
