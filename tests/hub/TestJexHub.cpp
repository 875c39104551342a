#include "hub/JexHub.h"

#include "TestRegistry.h"
#include "base/Scheduler.h"
#include "db/LocalDB.h"
#include "doubles/FakeClipboard.h"
#include "doubles/FakeSecretStore.h"
#include "doubles/ScopedEnvironment.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "hub/JexHubController.h"
#include "hub/JexTerminal.h"
#include "hub/JexTerminalController.h"
#include "terminal/JexTermFactory.h"
#include "terminal/JexTermView.h"
#include "terminal/TerminalSessionStore.h"
#include "terminal/TerminalView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

// What a screen reader says of the control with the keyboard focus.
QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    QAccessibleInterface* control = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
    return control ? control->text(QAccessible::Name) : QString();
}

// What a hub stands on: a database, an engine, a clipboard and the shells that outlive its panels.
struct HubWorld
{
    explicit HubWorld(const QString& path)
        : db(path)
    {
    }

    JexHubDependencies dependencies() { return { &db, db.path(), &engine, nullptr, &clipboard, {}, &sessions }; }

    FakeSecretStore secrets;
    Keychain keychain { secrets };
    LocalDB db;
    EngineManager engine { db, keychain, Scheduler::system() };
    FakeClipboard clipboard;
    TerminalSessionStore sessions;
};
} // namespace

class TestJexHub final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_environment.set("HOME", QFile::encodeName(m_home.path()));
        m_environment.set(JexTermFactory::shellVariable, "/bin/bash");
    }

    void init() { QSettings().clear(); }

    // The panel is built afresh each time its module or area is shown; its shell is the session store's and shows
    // again as it was.
    void theTerminalsShellOutlivesThePanel()
    {
        HubWorld world(m_home.filePath(u"local.db"_s));
        const JexHubDependencies dependencies = world.dependencies();
        auto hub = std::make_unique<JexHub>(dependencies);
        hub->resize(1100, 700);
        hub->show();
        QVERIFY(QTest::qWaitForWindowExposed(hub.get(), TestWait::timeoutMs));
        auto* panel = qobject_cast<JexTerminal*>(hub->moduleScreen());
        QVERIFY(panel);
        QCOMPARE(panel->mcpLabel()->text(), u"MCP off"_s);
        TerminalView* view = panel->termView()->terminalView();
        QTest::keyClicks(view, u"echo typed-$((5*5))"_s);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(view->terminal()->emulator().screenText().contains(u"typed-25"_s));
        const qint64 pid = view->terminal()->pid();

        hub->findChild<QAbstractButton*>(u"flows"_s)->click();
        QCOMPARE(hub->controller()->module(), u"flows"_s);
        QCOMPARE(QSettings().value(JexHubController::moduleKey).toString(), u"flows"_s);
        QVERIFY(!qobject_cast<JexTerminal*>(hub->moduleScreen()));
        hub->findChild<QAbstractButton*>(u"terminal"_s)->click();
        // Another area and back: the hub itself is built again.
        hub = std::make_unique<JexHub>(dependencies);
        hub->resize(1100, 700);
        hub->show();
        QVERIFY(QTest::qWaitForWindowExposed(hub.get(), TestWait::timeoutMs));
        panel = qobject_cast<JexTerminal*>(hub->moduleScreen());
        QVERIFY(panel);
        view = panel->termView()->terminalView();
        QCOMPARE(view->terminal()->pid(), pid);
        QVERIFY(view->terminal()->isRunning());
        QVERIFY(view->terminal()->emulator().screenText().contains(u"typed-25"_s));
        QCOMPARE(panel->controller()->handle()->term.data(), view->terminal());
    }

    // Tab is the shell's; Ctrl+Tab leaves the terminal for the rail, where Tab walks on to every module and Space
    // opens it. Ctrl+Shift+Tab leaves backwards, to the panel's header.
    void ctrlTabLeavesTheShellForTheRail()
    {
        HubWorld world(m_home.filePath(u"local.db"_s));
        JexHub hub(world.dependencies());
        hub.resize(1100, 700);
        hub.show();
        QVERIFY(QTest::qWaitForWindowActive(&hub, TestWait::timeoutMs));
        auto* panel = qobject_cast<JexTerminal*>(hub.moduleScreen());
        QVERIFY(panel);
        TerminalView* view = panel->termView()->terminalView();
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_Tab);
        QVERIFY(view->hasFocus());
        QVERIFY(QAccessible::queryAccessibleInterface(view)->text(QAccessible::Description).contains(u"Ctrl+Tab"_s));

        QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(focusName(), u"Quick start"_s);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
        QStringList reached { focusName() };
        while (reached.size() < 10 && reached.constLast() != u"Flows"_s) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << focusName();
        }
        QCOMPARE(reached, (QStringList { u"Terminal"_s, u"Work Console"_s, u"Flows"_s }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(hub.controller()->module(), u"flows"_s);
    }

private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment; // after m_home: restored before the folder goes
};

PAVONET_TEST_CLASS(TestJexHub)
#include "TestJexHub.moc"
