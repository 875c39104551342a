#include "TestRegistry.h"
#include "TestWait.h"

#include "base/Scheduler.h"
#include "calendar/CalendarStore.h"
#include "calendar/CallRecorder.h"
#include "calendar/MeetingAutoRecorder.h"
#include "db/ContactQueries.h"
#include "db/DraftQueries.h"
#include "db/LocalDB.h"
#include "doubles/FakeGlobalHotKeys.h"
#include "doubles/FakeSecretStore.h"
#include "engines/ApprovalsStore.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineFixture.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "menubar/MenuBarExtra.h"
#include "menubar/PavonetMenuBarLabel.h"
#include "menubar/PavonetMenuBarView.h"
#include "system/ResourceMonitor.h"
#include "ui/GlassFrame.h"
#include "ui/QorvTheme.h"

#include <QAccessible>
#include <QApplication>
#include <QSystemTrayIcon>
#include <QtTest>

namespace {
// The tray presence over stores of its own.
struct Tray
{
    FakeSecretStore secrets;
    Keychain keychain { secrets };
    LocalDB db;
    EngineManager engine { db, keychain, Scheduler::system() };
    DraftDispatcher dispatcher { db, engine };
    CalendarStore calendar;
    ResourceMonitor resources;
    CallRecorder calls;
    MeetingAutoRecorder autoRecorder;
    ApprovalsStore approvals { db };
    MenuBarExtra extra { { nullptr, &engine, &dispatcher, &calendar, &resources, &calls, &autoRecorder, &approvals,
                           nullptr, &db, nullptr, nullptr },
                         { &calendar, &engine, &dispatcher, &resources, &calls, &autoRecorder, &approvals } };
};
} // namespace

class TestMenuBarExtra final : public QObject
{
    Q_OBJECT

private slots:
    void panelIsAWindowOnThePopoverSurface()
    {
        Tray tray;
        MenuBarExtra& extra = tray.extra;

        QWidget* panel = extra.panel();
        QCOMPARE(extra.panel(), panel);
        QCOMPARE(panel->windowType(), Qt::Tool);
        auto* surface = panel->findChild<GlassFrame*>();
        QVERIFY(surface);
        QCOMPARE(surface->kind(), GlassKind::Popover);
        QCOMPARE(surface->radius(), 18.0);
        QVERIFY(surface->findChild<PavonetMenuBarView*>());

        extra.togglePanel();
        QVERIFY(panel->isVisible());
        extra.togglePanel();
        QVERIFY(!panel->isVisible());

        // A screen reader finds the open panel among the application's windows (a popup it would not); Esc closes
        // it, and so does another window taking the keyboard, as a popup would close.
        const auto listed = [panel] {
            QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
            for (int i = 0; application && i < application->childCount(); ++i) {
                if (const QAccessibleInterface* child = application->child(i); child && child->object() == panel)
                    return true;
            }
            return false;
        };
        extra.togglePanel();
        QVERIFY(QTest::qWaitForWindowActive(panel, TestWait::timeoutMs));
        QVERIFY(listed());
        QTest::keyClick(panel, Qt::Key_Escape);
        QVERIFY(!panel->isVisible());
        extra.togglePanel();
        QVERIFY(QTest::qWaitForWindowActive(panel, TestWait::timeoutMs));
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), TestWait::timeoutMs);
    }

    // The keyboard's way in: Ctrl+Alt+P from any application opens the panel with the focus in it and closes it again;
    // the key is taken once however often start-up runs, one taken by another application is tried again, and the
    // other features' keys leave the panel alone.
    void hotKeyOpensAndClosesThePanel()
    {
        Tray tray;
        QWidget* panel = tray.extra.panel();
        FakeGlobalHotKeys keys;
        keys.refuse = true;
        tray.extra.attachHotKey(keys);
        QVERIFY(!keys.isRegistered(MenuBarExtra::hotKeyId));
        keys.refuse = false;
        tray.extra.attachHotKey(keys);
        tray.extra.attachHotKey(keys);
        QCOMPARE(keys.registrations, 2);
        QCOMPARE(keys.chord(MenuBarExtra::hotKeyId),
                 std::pair(int(Qt::Key_P), Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)));

        keys.press(MenuBarExtra::hotKeyId);
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(panel, TestWait::timeoutMs));
        QVERIFY(QApplication::focusWidget() && panel->isAncestorOf(QApplication::focusWidget()));
        // Opened from the keyboard, the panel shows the focus at once, as after a Tab.
        QVERIFY(panel->testAttribute(Qt::WA_KeyboardFocusChange));
        for (const int other : { 1, 2 })
            keys.press(other);
        QCoreApplication::processEvents();
        QVERIFY(panel->isVisible());
        keys.press(MenuBarExtra::hotKeyId);
        QTRY_VERIFY(!panel->isVisible());
    }

    void trayIconCarriesTheCompactLineAndTheTooltipTheWholeOne()
    {
        EngineFixture f;
        LocalDB& db = f.database.db();
        const QString conversation = ContactQueries(db)
                                         .ensureConversation(QStringLiteral("WHATSAPP"), QStringLiteral("acct"),
                                                             QStringLiteral("chat-1"), QStringLiteral("Ada"))
                                         .value();
        QVERIFY(DraftQueries(db).queueDraft(conversation, QStringLiteral("Hi"), QStringLiteral("test")).ok());
        f.dispatcher.refreshDrafts();
        QSystemTrayIcon tray;
        PavonetMenuBarLabel label({ nullptr, &f.manager, &f.dispatcher, nullptr, nullptr, nullptr, nullptr }, nullptr,
                                  nullptr, &tray);
        QTRY_COMPARE(tray.toolTip(),
                     QStringLiteral("Pavonet  \u2713"
                                    "1\nPavonet"));

        const QColor red = QorvTheme::systemRed().resolve(QorvTheme::systemAppearance());
        const QImage recording = PavonetMenuBarLabel::compactIcon({}, true, 3).pixmap(64, 64).toImage();
        const QImage idle = PavonetMenuBarLabel::compactIcon({}, false, 0).pixmap(64, 64).toImage();
        QCOMPARE(recording.pixelColor(14, 14), red);
        QVERIFY(idle.pixelColor(14, 14) != red);
        // The count's badge sits at the bottom right, in the accent colour behind the digits.
        QVERIFY(recording.pixelColor(60, 48) != idle.pixelColor(60, 48));
    }
};

PAVONET_TEST_CLASS(TestMenuBarExtra)
#include "TestMenuBarExtra.moc"
