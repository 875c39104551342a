#include "hub/JexHub.h"

#include "TestRegistry.h"
#include "base/Scheduler.h"
#include "db/LocalDB.h"
#include "doubles/FakeClipboard.h"
#include "doubles/FakeSecretStore.h"
#include "doubles/Processes.h"
#include "doubles/ScopedEnvironment.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "hub/JexHubController.h"
#include "hub/JexTerminal.h"
#include "terminal/JexTermFactory.h"
#include "terminal/JexTermView.h"
#include "terminal/TerminalView.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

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

    void leavingTheTerminalEndsItsShellAndReturningStartsAnother()
    {
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        LocalDB db(m_home.filePath(u"local.db"_s));
        EngineManager engine(db, keychain, Scheduler::system());
        FakeClipboard clipboard;
        JexHub hub({ &db, db.path(), &engine, nullptr, &clipboard, {} });
        hub.resize(1100, 700);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub, TestWait::timeoutMs));
        auto* panel = qobject_cast<JexTerminal*>(hub.moduleScreen());
        QVERIFY(panel);
        QCOMPARE(panel->mcpLabel()->text(), u"MCP off"_s);
        TerminalView* view = panel->termView()->terminalView();
        QTest::keyClicks(view, u"echo typed-$((5*5))"_s);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(view->terminal()->emulator().screenText().contains(u"typed-25"_s));
        const qint64 pid = view->terminal()->pid();

        hub.findChild<QAbstractButton*>(u"flows"_s)->click();
        QCOMPARE(hub.controller()->module(), u"flows"_s);
        QCOMPARE(QSettings().value(JexHubController::moduleKey).toString(), u"flows"_s);
        QVERIFY(!qobject_cast<JexTerminal*>(hub.moduleScreen()));
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), TestWait::timeoutMs);

        hub.findChild<QAbstractButton*>(u"terminal"_s)->click();
        auto* fresh = qobject_cast<JexTerminal*>(hub.moduleScreen());
        QVERIFY(fresh);
        TerminalView* freshView = fresh->termView()->terminalView();
        QVERIFY(freshView->terminal()->pid() != pid);
        QVERIFY(!freshView->terminal()->emulator().screenText().contains(u"typed-25"_s));
    }

private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment; // after m_home: restored before the folder goes
};

PAVONET_TEST_CLASS(TestJexHub)
#include "TestJexHub.moc"
