#include "TestRegistry.h"

#include "doubles/TempDatabase.h"
#include "ui/ModuleRail.h"
#include "ui/PillButton.h"
#include "work/create/WorkCreateController.h"
#include "work/ops/OpsFinanceController.h"
#include "work/ops/OpsFinanceScreen.h"
#include "work/ops/OpsHomeController.h"
#include "work/ops/OpsHomeCreateSheet.h"
#include "work/ops/OpsHomeScreen.h"
#include "work/ops/OpsHub.h"
#include "work/ops/OpsHubController.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace TestOpsHubFile {
namespace {
using namespace Qt::StringLiterals;

struct Fixture
{
    TempDatabase t;
    QList<WorkConsoleTab> consoles;

    OpsHubDependencies dependencies()
    {
        return { &t.db(), t.path(), nullptr, [this](WorkConsoleTab tab, QWidget* parent) -> QWidget* {
                    consoles << tab;
                    auto* console = new QLabel(u"console"_s, parent);
                    console->setObjectName(u"console"_s);
                    return console;
                } };
    }
};
} // namespace

class TestOpsHub final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().remove(OpsHubController::moduleKey); }

    void storedConsoleModuleOpensTheConsoleOnItsTab()
    {
        Fixture f;
        QSettings().setValue(OpsHubController::moduleKey, u"evidence"_s);
        OpsHub hub(f.dependencies());
        QCOMPARE(f.consoles, QList<WorkConsoleTab> { WorkConsoleTab::Evidence });
        QCOMPARE(hub.currentScreen()->objectName(), u"console"_s);
        QVERIFY(hub.rail()->findChild<QAbstractButton*>(u"evidence"_s)->isChecked());
        QVERIFY(!hub.rail()->findChild<QAbstractButton*>(u"home"_s)->isChecked());
    }

    void railSwapsModulesAndEachConsoleStartsOnItsOwnTab()
    {
        Fixture f;
        OpsHub hub(f.dependencies());
        QVERIFY(qobject_cast<OpsHomeScreen*>(hub.currentScreen()));
        hub.rail()->findChild<QAbstractButton*>(u"finance"_s)->click();
        QVERIFY(qobject_cast<OpsFinanceScreen*>(hub.currentScreen()));
        hub.rail()->findChild<QAbstractButton*>(u"hiring"_s)->click();
        hub.rail()->findChild<QAbstractButton*>(u"evidence"_s)->click();
        QCOMPARE(f.consoles, (QList<WorkConsoleTab> { WorkConsoleTab::Hiring, WorkConsoleTab::Evidence }));
        // The module already shown stays checked and builds nothing.
        hub.rail()->findChild<QAbstractButton*>(u"evidence"_s)->click();
        QCOMPARE(f.consoles.size(), 2);
        QVERIFY(hub.rail()->findChild<QAbstractButton*>(u"evidence"_s)->isChecked());
        QCOMPARE(QSettings().value(OpsHubController::moduleKey).toString(), u"evidence"_s);
    }

    // A keystroke in the finance search hides the rows it leaves out; the next one shows the same rows again, so
    // typing makes no row and drops none.
    void financeSearchHidesAndShowsTheSameRows()
    {
        Fixture f;
        f.t.engineExec(u"INSERT INTO work_item(id, module, kind, title, status, priority, updated_at) VALUES "
                       "('acme', 'ops', 'invoice', 'Invoice from Acme', 'open', 'normal', '2026-01-02T00:00:00Z'), "
                       "('apex', 'ops', 'invoice', 'Invoice from Apex', 'open', 'normal', '2026-01-01T00:00:00Z');"_s);
        OpsFinanceScreen screen(new OpsFinanceController(f.t.db(), f.t.path()));
        screen.resize(1000, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen, TestWait::timeoutMs));
        QTRY_VERIFY(screen.findChild<QWidget*>(u"apex"_s));
        QWidget* acme = screen.findChild<QWidget*>(u"acme"_s);
        QWidget* apex = screen.findChild<QWidget*>(u"apex"_s);
        QVERIFY(acme && acme->isVisible() && apex->isVisible());

        QTest::keyClicks(screen.searchField(), u"acm"_s);
        QVERIFY(acme->isVisible());
        QVERIFY(!apex->isVisible());
        QVERIFY(screen.countsLine().startsWith(u"1 work items"_s));
        QTest::keyClicks(screen.searchField(), u"x"_s);
        QVERIFY(!acme->isVisible());
        QVERIFY(screen.countsLine().startsWith(u"0 work items"_s));

        screen.searchField()->clear();
        QCOMPARE(screen.findChild<QWidget*>(u"acme"_s), acme);
        QCOMPARE(screen.findChild<QWidget*>(u"apex"_s), apex);
        QVERIFY(acme->isVisible() && apex->isVisible());
        QVERIFY(apex->y() > acme->y());
    }

    void homeGroupOpenShowsTheTerminalChat()
    {
        Fixture f;
        f.t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) "
                       "VALUES('ctx:ops:p', 'ops', 'ops', 'p', 'Payroll', 'active', '2024-01-01T00:00:00Z');"
                       "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) "
                       "VALUES('i1', 'ctx:ops:p', 'ops', 'task', 'Run payroll', 'open', 'normal', "
                       "'2024-01-01T00:00:00Z');"_s);
        OpsHub hub(f.dependencies());
        auto* home = qobject_cast<OpsHomeScreen*>(hub.currentScreen());
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(home->activeWorkPanel()->findChild<QWidget*>(u"group:ctx:ops:p"_s),
                                 TestWait::timeoutMs);
        home->activeWorkPanel()
            ->findChild<QWidget*>(u"group:ctx:ops:p"_s)
            ->findChild<QAbstractButton*>(u"Open"_s)
            ->click();
        QCOMPARE(hub.controller()->module(), u"terminalChat"_s);
        QCOMPARE(f.consoles, QList<WorkConsoleTab> { WorkConsoleTab::TerminalChat });
    }

    void createSheetShowsItsErrorAndKeepsWhatWasTyped()
    {
        Fixture f;
        OpsHub hub(f.dependencies());
        auto* home = qobject_cast<OpsHomeScreen*>(hub.currentScreen());
        QTRY_VERIFY_WITH_TIMEOUT(home->controller()->loaded(), TestWait::timeoutMs);
        home->findChild<QAbstractButton*>(u"Work Item"_s)->click();
        OpsHomeCreateSheet* sheet = home->createSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->titleField()->placeholderText(), u"Title"_s);
        QCOMPARE(sheet->choices().size(), 3);
        QVERIFY(sheet->processPicker());
        QCOMPARE(sheet->processPicker()->count(), 1);
        sheet->kindField()->setText(u"chore"_s);
        QVERIFY(!sheet->showsError());
        sheet->saveButton()->click();
        QVERIFY(sheet->showsError());
        QCOMPARE(sheet->errorText(), u"Title is required."_s);
        QCOMPARE(sheet->kindField()->text(), u"chore"_s);
        sheet->titleField()->setText(u"Sweep"_s);
        sheet->saveButton()->click();
        QVERIFY(!home->controller()->createFlow());
        QTRY_VERIFY(!home->createSheet());
        QCOMPARE(f.t.engineScalar(u"SELECT kind || '|' || title FROM work_item;"_s), u"chore|Sweep"_s);
    }

    // The process picker names a process as the console does: an override in its stored title reorders nothing.
    void createSheetNamesProcessesAsTheConsoleDoes()
    {
        Fixture f;
        f.t.engineExec(
            u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) VALUES"
            "('ctx:ops:a', 'ops', 'ops', 'a', 'Pay \u202Elive\u202C run\n', 'active', '2024-01-01T00:00:00Z'),"
            "('ctx:ops:b', 'ops', 'ops', 'b-slug', '', 'active', '2024-01-02T00:00:00Z');"_s);
        OpsHub hub(f.dependencies());
        auto* home = qobject_cast<OpsHomeScreen*>(hub.currentScreen());
        QTRY_VERIFY_WITH_TIMEOUT(home->controller()->loaded(), TestWait::timeoutMs);
        home->findChild<QAbstractButton*>(u"Work Item"_s)->click();
        QComboBox* picker = home->createSheet()->processPicker();
        QCOMPARE(picker->count(), 3);
        QCOMPARE(picker->itemText(1), u"b-slug"_s);
        QCOMPARE(picker->itemText(2), u"Pay live run "_s);
    }

    // Approving a decision moves the next one under the pointer; the second press of a double click (Qt hands it
    // over as a double-click event) approves nothing.
    void doubleClickOnApproveDecidesOnce()
    {
        Fixture f;
        f.t.engineExec(u"INSERT INTO work_decision(id, module, title, status, risk, updated_at) VALUES "
                       "('dec:a', 'ops', 'Pay Kim', 'proposed', 'low', '2024-01-02T00:00:00Z'), "
                       "('dec:b', 'ops', 'Pay Lee', 'proposed', 'low', '2024-01-01T00:00:00Z');"_s);
        OpsHub hub(f.dependencies());
        hub.resize(1100, 800);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub, TestWait::timeoutMs));
        auto* home = qobject_cast<OpsHomeScreen*>(hub.currentScreen());
        QTRY_VERIFY_WITH_TIMEOUT(home->findChild<QWidget*>(u"dec:a"_s), TestWait::timeoutMs);
        auto* approve = home->findChild<QWidget*>(u"dec:a"_s)->findChild<QAbstractButton*>(u"Approve"_s);
        const auto center = [&hub](QWidget* widget) { return widget->mapTo(&hub, widget->rect().center()); };
        QTRY_COMPARE(hub.childAt(center(approve)), approve);
        const QPoint at = center(approve);
        QTest::mouseClick(approve, Qt::LeftButton);
        QTRY_COMPARE(f.t.engineScalar(u"SELECT status FROM work_decision WHERE id='dec:a';"_s), u"approved"_s);

        // The next decision's Approve now lies where the pointer is.
        const auto nextApprove = [home] {
            QWidget* row = home->findChild<QWidget*>(u"dec:b"_s);
            return row ? row->findChild<QAbstractButton*>(u"Approve"_s) : nullptr;
        };
        QTRY_VERIFY(!home->findChild<QWidget*>(u"dec:a"_s) && nextApprove() && hub.childAt(at) == nextApprove());
        QWidget* under = hub.childAt(at);
        QTest::mouseEvent(QTest::MouseDClick, under, Qt::LeftButton, {}, under->rect().center());
        QTest::mouseRelease(under, Qt::LeftButton);
        QTest::qWait(100);
        QCOMPARE(f.t.engineScalar(u"SELECT status FROM work_decision WHERE id='dec:b';"_s), u"proposed"_s);
    }

    // A one-line field drops the end of a long paste without a word: a question is kept whole, a title is cut at a
    // character's edge and says so.
    void longTitleIsCutWithANoticeAndAQuestionKeptWhole()
    {
        Fixture f;
        OpsHub hub(f.dependencies());
        auto* home = qobject_cast<OpsHomeScreen*>(hub.currentScreen());
        QTRY_VERIFY_WITH_TIMEOUT(home->controller()->loaded(), TestWait::timeoutMs);
        const qsizetype limit = WorkCreateController::titleLimit;
        const QString pasted = u"a"_s.repeated(40000);
        home->findChild<QAbstractButton*>(u"Work Item"_s)->click();
        OpsHomeCreateSheet* sheet = home->createSheet();
        QVERIFY(sheet);
        sheet->titleField()->insert(u"b"_s.repeated(limit - 1) + u"e\u0301"_s + pasted);
        QCOMPARE(home->controller()->form().title.size(), limit - 1);
        QCOMPARE(sheet->titleField()->text(), home->controller()->form().title);
        QVERIFY(sheet->showsError());
        QCOMPARE(sheet->errorText(), u"The title keeps its first 32,767 characters; the rest was left out."_s);
        sheet->saveButton()->click();
        QTRY_VERIFY(!home->createSheet());
        QCOMPARE(f.t.engineScalar(u"SELECT length(title) FROM work_item;"_s), QString::number(limit - 1));

        home->findChild<QAbstractButton*>(u"Ask"_s)->click();
        QTRY_VERIFY(home->createSheet());
        home->createSheet()->titleField()->insert(pasted);
        QCOMPARE(home->controller()->form().title.size(), pasted.size());
        QVERIFY(!home->createSheet()->showsError());
    }
};

} // namespace TestOpsHubFile

using TestOpsHubFile::TestOpsHub;
PAVONET_TEST_CLASS(TestOpsHub)
#include "TestOpsHub.moc"
