#include "TestRegistry.h"

#include "base/OutsideText.h"
#include "doubles/HeldKey.h"
#include "doubles/TempDatabase.h"
#include "doubles/UserPointer.h"
#include "ui/EmptyState.h"
#include "ui/ModuleRail.h"
#include "ui/PillButton.h"
#include "ui/SinglePress.h"
#include "work/create/WorkCreateController.h"
#include "work/kit/WorkText.h"
#include "work/ops/ColText.h"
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTextDocumentFragment>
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

    // The finance search, typed a key at a time, reads what it finds: the rows of the items still found stay as they
    // are, the field keeps what was typed, and the empty text says the search matched nothing.
    void financeSearchReadsWhatItFinds()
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
        QVERIFY(acme && acme->isVisible() && screen.findChild<QWidget*>(u"apex"_s)->isVisible());
        const auto shown = [&screen](const QString& id) {
            const QWidget* row = screen.findChild<QWidget*>(id);
            return row && row->isVisible();
        };

        QTest::keyClicks(screen.searchField(), u"acm"_s);
        QTRY_VERIFY(screen.countsLine().startsWith(u"1 work items"_s));
        QTRY_VERIFY(!shown(u"apex"_s));
        QCOMPARE(screen.findChild<QWidget*>(u"acme"_s), acme);
        QVERIFY(acme->isVisible());
        QTest::keyClicks(screen.searchField(), u"x"_s);
        QTRY_VERIFY(screen.countsLine().startsWith(u"0 work items"_s));
        QCOMPARE(screen.searchField()->text(), u"acmx"_s);
        QVERIFY(!shown(u"acme"_s));
        bool said = false;
        for (const EmptyState* empty : screen.findChildren<EmptyState*>())
            said = said || (empty->isVisible() && empty->text() == u"No finance work items match this search."_s);
        QVERIFY(said);

        screen.searchField()->clear();
        QTRY_VERIFY(shown(u"acme"_s) && shown(u"apex"_s));
        QVERIFY(screen.findChild<QWidget*>(u"apex"_s)->y() > screen.findChild<QWidget*>(u"acme"_s)->y());
    }

    // A megabyte title or kind is kept and measured only as a bounded start (Finance froze about 2 s on each
    // opening); a cut title shows that start, wrapped, on hover.
    void financeMeasuresOnlyTheStartOfAHugeCell()
    {
        Fixture f;
        f.t.engineExec(u"INSERT INTO work_item(id, module, kind, title, status, priority, updated_at) VALUES "
                       "('big', 'ops', 'invoice ' || replace(hex(zeroblob(500000)), '0', 'k'), "
                       "replace(hex(zeroblob(500000)), '0', 'a'), 'open', 'high', '2026-01-02T00:00:00Z'), "
                       "('short', 'ops', 'invoice', 'Pay Acme', 'open', 'normal', '2026-01-01T00:00:00Z');"_s);
        OpsFinanceScreen screen(new OpsFinanceController(f.t.db(), f.t.path()));
        screen.resize(1000, 700);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(screen.findChild<QWidget*>(u"big"_s), 30000);
        const QList<ColText*> cells = screen.findChild<QWidget*>(u"big"_s)->findChildren<ColText*>();
        QCOMPARE(cells.size(), 3);
        for (const ColText* cell : cells.mid(0, 2)) {
            QCOMPARE(cell->text().size(), OutsideText::shownUnits + 1);
            QVERIFY(cell->drawnText().endsWith(QChar(0x2026)));
            QVERIFY(cell->drawnText().size() < 100);
            // The hover shows the same bounded start, in lines that stay on the screen.
            const QString tip = QTextDocumentFragment::fromHtml(cell->toolTip()).toPlainText();
            for (const QString& line : tip.split(u'\n'))
                QVERIFY(line.size() <= 80);
            QCOMPARE(QString(tip).remove(u'\n').remove(u' '), QString(cell->text()).remove(u' '));
        }
        const ColText* whole = screen.findChild<QWidget*>(u"short"_s)->findChild<ColText*>();
        QCOMPARE(whole->drawnText(), u"Pay Acme"_s);
        QVERIFY(whole->toolTip().isEmpty());
    }

    // Titles come from any writer of the shared tables: an override reorders no row ("evil-prod" shown as
    // "dorp-live"), and a line break splits none.
    void outsideTitlesShowAsPlainLines()
    {
        Fixture f;
        const QString override = u"'\u202Eevil-prod\u202C\n'"_s;
        f.t.engineExec(u"INSERT INTO work_item(id, module, kind, title, status, priority, updated_at) VALUES "
                       "('bidi', 'ops', 'invoice', %1, 'open', 'normal', '2026-01-01T00:00:00Z');"
                       "INSERT INTO work_decision(id, module, title, status, proposal, risk, updated_at) VALUES "
                       "('dec', 'ops', %1, 'proposed', 'Pay the vendor', 'money', '2026-01-01T00:00:00Z');"
                       "INSERT INTO work_evidence(id, module, kind, title, source, created_at) VALUES "
                       "('ev', 'ops', 'receipt', %1, 'mail', '2026-01-01T00:00:00Z');"_s.arg(override));
        const QString shown = u"evil-prod "_s;
        const auto texts = [](QWidget* row) {
            QStringList found;
            for (const WorkText* text : row->findChildren<WorkText*>())
                found << text->text();
            for (const ColText* cell : row->findChildren<ColText*>())
                found << cell->text();
            return found;
        };

        OpsFinanceScreen screen(new OpsFinanceController(f.t.db(), f.t.path()));
        screen.resize(1000, 700);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(screen.findChild<QWidget*>(u"bidi"_s), 30000);
        QVERIFY(texts(screen.findChild<QWidget*>(u"bidi"_s)).contains(shown));
        QVERIFY(texts(screen.findChild<QWidget*>(u"financeDecisions"_s)).contains(shown));
        QVERIFY(texts(screen.findChild<QWidget*>(u"financeEvidence"_s)).contains(shown));

        OpsHub hub(f.dependencies());
        auto* home = qobject_cast<OpsHomeScreen*>(hub.currentScreen());
        QTRY_VERIFY_WITH_TIMEOUT(home->needsDecisionPanel()->findChild<QWidget*>(u"dec"_s), 30000);
        QVERIFY(texts(home->needsDecisionPanel()->findChild<QWidget*>(u"dec"_s)).contains(shown));
        QTRY_VERIFY_WITH_TIMEOUT(home->activeWorkPanel()->findChild<QWidget*>(u"bidi"_s), 30000);
        QVERIFY(texts(home->activeWorkPanel()->findChild<QWidget*>(u"bidi"_s)).contains(shown));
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

    // A refusal of several lines is shown whole, below the text editor: the sheet grows to hold it.
    void createSheetShowsALongRefusalWhole()
    {
        Fixture f;
        const QString title = u"Vendor Renewal Q3 with the long-standing supplier of the office furniture"_s;
        OpsHub hub(f.dependencies());
        hub.resize(1100, 800);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub, TestWait::timeoutMs));
        auto* home = qobject_cast<OpsHomeScreen*>(hub.currentScreen());
        QTRY_VERIFY_WITH_TIMEOUT(home->controller()->loaded(), 30000);
        for (const QString& typed : { title, title.toLower() + u"!"_s }) {
            home->findChild<QAbstractButton*>(u"Process"_s)->click();
            QTRY_VERIFY(home->createSheet() && home->createSheet()->isVisible());
            home->createSheet()->titleField()->setText(typed);
            home->createSheet()->saveButton()->click();
        }
        OpsHomeCreateSheet* sheet = home->createSheet();
        QVERIFY(sheet && sheet->showsError());
        QVERIFY(sheet->errorText().startsWith(u"Saving the process failed: the slug"_s));
        QWidget* error = sheet->errorLine();
        QTRY_VERIFY(error->height() >= error->heightForWidth(error->width()));
        QVERIFY(error->geometry().top() >= sheet->summaryField()->geometry().bottom());
        QCOMPARE(f.t.engineScalar(u"SELECT count(*) || '|' || title FROM work_context;"_s), u"1|"_s + title);
    }

    // The Low / Normal / High segments are push buttons in a dialog, the first of which Qt would make the default
    // button: Enter in a field would check "Low", and a fresh sheet would draw it as chosen. Enter changes no choice.
    void enterInAFieldChangesNoChoice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("stored");
        QTest::newRow("work item") << u"Work Item"_s << u"SELECT priority FROM work_item;"_s;
        QTest::newRow("ask") << u"Ask"_s << u"SELECT urgency FROM ask;"_s;
    }

    void enterInAFieldChangesNoChoice()
    {
        QFETCH(QString, button);
        QFETCH(QString, stored);
        Fixture f;
        OpsHub hub(f.dependencies());
        hub.resize(1100, 800);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub, TestWait::timeoutMs));
        auto* home = qobject_cast<OpsHomeScreen*>(hub.currentScreen());
        QTRY_VERIFY_WITH_TIMEOUT(home->controller()->loaded(), TestWait::timeoutMs);
        home->findChild<QAbstractButton*>(button)->click();
        QTRY_VERIFY(home->createSheet() && home->createSheet()->isVisible());
        OpsHomeCreateSheet* sheet = home->createSheet();
        const auto chosen = [sheet] {
            QStringList drawn;
            for (QAbstractButton* choice : sheet->choices()) {
                auto* push = qobject_cast<QPushButton*>(choice);
                if (choice->isChecked() || (push && push->isDefault()))
                    drawn << choice->objectName();
            }
            return drawn;
        };
        QCOMPARE(chosen(), QStringList { u"normal"_s });
        sheet->titleField()->setFocus();
        sheet->titleField()->setText(u"Renew the lease"_s);
        QTest::keyClick(sheet->titleField(), Qt::Key_Return);
        QTest::keyClick(sheet->titleField(), Qt::Key_Enter);
        QCOMPARE(chosen(), QStringList { u"normal"_s });
        sheet->saveButton()->click();
        QTRY_VERIFY(!home->createSheet());
        QCOMPARE(f.t.engineScalar(stored), u"normal"_s);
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

    // Space held on a focused Approve decides one row: a decided row goes off and the focus moves on to the next
    // row's Approve, where each repeat the keyboard sends would decide another.
    void heldSpaceOnApproveDecidesOnce()
    {
        SinglePress::install();
        Fixture f;
        for (int i = 0; i < 5; ++i)
            f.t.engineExec(u"INSERT INTO work_decision(id, module, title, status, risk, updated_at) "
                           "VALUES('dec:%1', 'ops', 'Pay %1', 'proposed', 'low', '2024-01-0%2T00:00:00Z');"_s.arg(i)
                               .arg(i + 1));
        OpsHub hub(f.dependencies());
        hub.resize(1100, 900);
        hub.show();
        QVERIFY(QTest::qWaitForWindowActive(&hub));
        auto* home = qobject_cast<OpsHomeScreen*>(hub.currentScreen());
        QTRY_VERIFY_WITH_TIMEOUT(home->findChild<QWidget*>(u"dec:0"_s), 30000);
        home->findChild<QWidget*>(u"dec:4"_s)->findChild<QAbstractButton*>(u"Approve"_s)->setFocus();
        const auto approved = [&f] {
            return f.t.engineScalar(u"SELECT group_concat(id) FROM work_decision WHERE status='approved';"_s)
                .value_or(QString());
        };
        // Each repeat comes once the screen has read what the last one wrote.
        HeldKey::hold(Qt::Key_Space, 8, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const QWidget* row = approved().isEmpty() ? nullptr : home->findChild<QWidget*>(approved());
                    return !row || !row->isEnabled();
                }(),
                20000);
        });
        QCOMPARE(approved(), u"dec:4"_s);
    }

    // Two clicks 0.7 s apart on Approve: the decided row stays in its place, dimmed and off, so the second click
    // decides nothing; the rows move up once the pointer leaves the page (here for the rail).
    void slowDoubleClickOnApproveDecidesOnce()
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
        QTRY_VERIFY_WITH_TIMEOUT(home->findChild<QWidget*>(u"dec:b"_s), 30000);
        QPointer<QWidget> decided = home->findChild<QWidget*>(u"dec:a"_s);
        const UserPointer approve = UserPointer::over(decided->findChild<QAbstractButton*>(u"Approve"_s));
        const QPoint place = decided->pos();
        approve.move();
        approve.click();
        QTRY_COMPARE(f.t.engineScalar(u"SELECT status FROM work_decision WHERE id='dec:a';"_s), u"approved"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!decided || !decided->isEnabled(), 20000); // the read after the write
        approve.click(700);
        QCOMPARE(f.t.engineScalar(u"SELECT status FROM work_decision WHERE id='dec:b';"_s), u"proposed"_s);
        QVERIFY(decided);
        QCOMPARE(decided->pos(), place);

        UserPointer::over(hub.rail(), QPoint(4, hub.rail()->height() - 4)).move();
        QTRY_VERIFY(!decided);
        QWidget* next = home->findChild<QWidget*>(u"dec:b"_s);
        QVERIFY(next->isEnabled());
        QTRY_COMPARE(next->pos(), place);
    }

    // Start moves an item on and its button becomes Review under the pointer: two clicks 0.7 s apart move it one
    // step. Its row alone waits dimmed; its group, a row of the list around it, stays as it was.
    void slowDoubleClickOnStartMovesTheItemOneStep()
    {
        Fixture f;
        f.t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) "
                       "VALUES('ctx:ops:p', 'ops', 'ops', 'p', 'Payroll', 'active', '2024-01-01T00:00:00Z');"
                       "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) "
                       "VALUES('i1', 'ctx:ops:p', 'ops', 'task', 'Run payroll', 'open', 'normal', "
                       "'2024-01-01T00:00:00Z');"_s);
        OpsHub hub(f.dependencies());
        hub.resize(1100, 800);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub, TestWait::timeoutMs));
        auto* home = qobject_cast<OpsHomeScreen*>(hub.currentScreen());
        QTRY_VERIFY_WITH_TIMEOUT(home->findChild<QWidget*>(u"i1"_s), 30000);
        QWidget* group = home->findChild<QWidget*>(u"group:ctx:ops:p"_s);
        const UserPointer start
            = UserPointer::over(home->findChild<QWidget*>(u"i1"_s)->findChild<QWidget*>(u"Start"_s));
        start.move();
        start.click();
        QTRY_COMPARE(f.t.engineScalar(u"SELECT status FROM work_item WHERE id='i1';"_s), u"in_progress"_s);
        const auto row = [home] { return home->findChild<QWidget*>(u"i1"_s); };
        QTRY_VERIFY_WITH_TIMEOUT(row()->findChild<QWidget*>(u"Review"_s), 20000); // the read after the write
        start.click(700);
        QCOMPARE(f.t.engineScalar(u"SELECT status FROM work_item WHERE id='i1';"_s), u"in_progress"_s);
        QVERIFY(!row()->isEnabled());
        QVERIFY(group->findChild<QAbstractButton*>(u"Open"_s)->isEnabled());

        UserPointer::over(hub.rail(), QPoint(4, hub.rail()->height() - 4)).move();
        QVERIFY(row()->isEnabled());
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
