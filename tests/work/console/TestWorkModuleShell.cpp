#include "TestRegistry.h"

#include "AI/JexAI.h"
#include "doubles/AddedWidgets.h"
#include "doubles/FakeCodex.h"
#include "doubles/ManualScheduler.h"
#include "doubles/TempDatabase.h"
#include "terminal/JexTermFactory.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalSessionStore.h"
#include "terminal/TerminalView.h"
#include "ui/ClampedText.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/SinglePress.h"
#include "work/console/WorkConsoleController.h"
#include "work/console/WorkContextButton.h"
#include "work/console/WorkContextRail.h"
#include "work/console/WorkInspector.h"
#include "work/console/WorkModuleShell.h"
#include "work/console/WorkTabBar.h"
#include "work/console/WorkTabContent.h"
#include "work/create/WorkCreateController.h"
#include "work/create/WorkCreateSheet.h"
#include "work/kit/WorkBadge.h"
#include "work/kit/WorkChipButton.h"
#include "work/kit/WorkHeader.h"
#include "work/kit/WorkMetricCard.h"
#include "work/rows/WorkReviewRows.h"
#include "work/sessions/WorkSessionStrip.h"
#include "work/sessions/WorkTerminalChat.h"
#include "work/sessions/WorkTerminalChatPane.h"
#include "work/surfaces/DashboardWorkSurface.h"
#include "work/surfaces/WorkApprovalsSurface.h"
#include "work/surfaces/WorkItemsTableSurface.h"
#include "work/surfaces/WorkQueueCard.h"
#include "work/surfaces/WorkTerminalChatSurface.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

namespace TestWorkModuleShellFile {
namespace {
using namespace Qt::StringLiterals;

struct Fixture
{
    TempDatabase t;
    // No on-device model: the command-line assistant answers when the test installs one.
    const JexAI ai;
    ManualScheduler scheduler;
    // What the application keeps for the console beyond its screen.
    TerminalSessionStore sessions;
    WorkTerminalChat chat { t.db(), t.path(), u"ops"_s,
                            [this](const QString& instructions, const QString& prompt, QObject* context,
                                   JexAI::AnswerDone done) {
                                return ai.respond(instructions, prompt, context, std::move(done));
                            } };
    WorkModuleShell* shell = nullptr;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    Fixture()
    {
        t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, subtitle, status, updated_at) VALUES "
                     "('ctx:ops:payroll', 'ops', 'payroll', 'payroll', 'Payroll', 'March run', 'active', "
                     "'2025-01-03T00:00:00Z'),"
                     "('ctx:ops:hire', 'ops', 'hiring', 'hire', 'Hiring', '', 'active', '2025-01-02T00:00:00Z'),"
                     "('ctx:ops:bills', 'ops', 'finance', 'bills', 'Bills', '', 'active', '2025-01-01T00:00:00Z');"_s);
        t.engineExec(u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, owner, summary, "
                     "updated_at) VALUES ('i1', 'ctx:ops:payroll', 'ops', 'task', 'Check totals', 'open', 'high', '', "
                     "'', '2025-01-01T00:00:00Z');"_s);
        window->resize(1300, 800);
        window->show();
        open();
    }

    // The console screen built again, as the Ops hub builds it each time its module is shown; `chatOfModule` is the
    // chat the application keeps for that module.
    void open(WorkConsoleTab tab = WorkConsoleTab::TerminalChat, WorkTerminalChat* chatOfModule = nullptr)
    {
        delete shell;
        auto* controller = new WorkConsoleController(WorkConsoleConfig::ops(tab), t.db(), t.path(), scheduler,
                                                     { &sessions, chatOfModule ? chatOfModule : &chat });
        shell = new WorkModuleShell(controller, window.get());
        shell->resize(1300, 800);
        shell->show();
        QTRY_VERIFY(controller->loaded());
    }

    WorkConsoleController* console() const { return shell->controller(); }
    WorkTerminalChatSurface* chatSurface() const
    {
        return qobject_cast<WorkTerminalChatSurface*>(shell->tabContent()->surface());
    }
};
} // namespace

class TestWorkModuleShell final : public QObject
{
    Q_OBJECT

private slots:
    // Past the limits of the lists read, the rail's group counts and the queues' badges still count every row.
    void countsOnScreenPassTheListsLimits()
    {
        Fixture f;
        QVERIFY(f.t.engineExec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
            "INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) SELECT 'ctx:ops:old' || i, "
            "'ops', 'finance', 'old-' || i, 'Old', 'active', '2024-01-01T00:00:00Z' FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
            "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) SELECT 'more' || "
            "i, "
            "'ctx:ops:payroll', 'ops', 'task', 'More', 'open', 'normal', '2024-01-01T00:00:00Z' FROM n;"_s));
        f.open(WorkConsoleTab::Approvals);
        QCOMPARE(f.shell->rail()->buttons().size(), 100);
        QCOMPARE(f.shell->rail()->sectionHeadings().last(), (std::pair { u"FINANCE"_s, u"121"_s }));
        auto* approvals = qobject_cast<WorkApprovalsSurface*>(f.shell->tabContent()->surface());
        QVERIFY(approvals);
        QCOMPARE(approvals->itemRows().size(), 50);
        QCOMPARE(approvals->openWork()->badgeText(), u"61"_s);
    }

    // The Approvals tab is made after the console, its inspector and its session bar: Tab still reaches its rows right
    // after the tabs, also a row that comes later, before the session bar and the inspector, as they show. (Without a
    // context, as on a first start: the tabs stay those the console was made with.)
    void tabReachesTheApprovalsRowsWhereTheyShow()
    {
        Fixture f;
        f.t.engineExec(u"DELETE FROM work_context; UPDATE work_item SET context_id = NULL;"_s);
        f.open();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get(), TestWait::timeoutMs));
        f.console()->setSelectedTab(WorkConsoleTab::Approvals);
        auto* approvals = qobject_cast<WorkApprovalsSurface*>(f.shell->tabContent()->surface());
        QVERIFY(approvals);
        QTRY_COMPARE(approvals->itemRows().size(), 1);
        f.t.engineExec(u"INSERT INTO work_item(id, module, kind, title, status, priority, updated_at) "
                       "VALUES ('i2', 'ops', 'task', 'Pay staff', 'open', 'high', '2025-01-02T00:00:00Z');"_s);
        f.console()->refresh();
        QTRY_COMPARE(approvals->itemRows().size(), 2);

        QAbstractButton* last = f.shell->tabBar()->button(f.shell->tabBar()->shownTabs().last());
        last->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(last->hasFocus());
        QStringList walked;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name);
        }
        QCOMPARE(walked,
                 (QStringList { u"Mark done locally"_s, u"Mark done locally"_s, u"Open Terminal Chat"_s, u"Team"_s }));
    }

    void theInspectorShowsFromItsWidthOn()
    {
        Fixture f;
        QVERIFY(f.shell->showsInspector());
        f.shell->resize(WorkModuleShell::inspectorMinimumWidth - 1, 800);
        QVERIFY(!f.shell->showsInspector());
        f.shell->resize(WorkModuleShell::inspectorMinimumWidth, 800);
        QVERIFY(f.shell->showsInspector());
    }

    void railGroupsContextsAndKeepsItsButtonsAcrossReads()
    {
        Fixture f;
        WorkContextRail* rail = f.shell->rail();
        QCOMPARE(rail->countText(), u"3 active"_s);
        QCOMPARE(rail->sectionHeadings(),
                 (QList<std::pair<QString, QString>> {
                     { u"PAYROLL"_s, u"1"_s }, { u"HIRING"_s, u"1"_s }, { u"FINANCE"_s, u"1"_s } }));
        QList<WorkContextButton*> buttons = rail->buttons();
        QCOMPARE(buttons.size(), 3);
        QVERIFY(buttons.at(0)->isSelected());
        const QPointer<WorkContextButton> hire = buttons.at(1);

        // A new read with one context changed updates that button in place.
        f.t.engineExec(u"UPDATE work_context SET subtitle='Q2' WHERE id='ctx:ops:hire';"_s);
        f.console()->refresh();
        QTRY_COMPARE(hire->seed().subtitle, u"Q2"_s);
        QCOMPARE(rail->buttons(), buttons);
        // A screen reader names each button by the title it shows.
        f.t.engineExec(u"UPDATE work_context SET title='Hiring 2' WHERE id='ctx:ops:hire';"_s);
        f.console()->refresh();
        QTRY_COMPARE(QAccessible::queryAccessibleInterface(hire)->text(QAccessible::Name), u"Hiring 2"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(buttons.at(0))->text(QAccessible::Name), u"Payroll"_s);

        hire->click();
        QCOMPARE(f.console()->selectedTab(), WorkConsoleTab::Hiring);
        QVERIFY(hire->isSelected());
        QVERIFY(!buttons.at(0)->isSelected());
        QCOMPARE(f.shell->header()->title(), u"Hiring 2"_s);
        QCOMPARE(f.shell->tabBar()->shownTabs().first(), WorkConsoleTab::Hiring);
    }

    // The filter chips above the contexts are labels: Finance, the first, is drawn as current over every tab of every
    // context, Tab and screen readers reach each chip and hear that Finance is the current one, and pressing one, by
    // key or pointer, changes nothing and narrows nothing.
    void filterChipsAreReachedButFilterNothing()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(f.window.get(), TestWait::timeoutMs));
        QList<QAbstractButton*> chips;
        for (const QString& name : { u"Finance"_s, u"Hiring"_s, u"Admin"_s }) {
            for (QAbstractButton* button : f.shell->rail()->findChildren<QAbstractButton*>()) {
                if (button->text() == name)
                    chips << button;
            }
        }
        QCOMPARE(chips.size(), 3);
        // The chips drawn as current: in the accent (checked) and in bold.
        const auto current = [&chips] {
            QStringList names;
            for (const QAbstractButton* chip : std::as_const(chips)) {
                if (chip->isChecked() && chip->font().weight() == QFont::DemiBold)
                    names << chip->text();
                else if (chip->isChecked() || chip->font().weight() != QFont::Normal)
                    names << chip->text() + u" (half current)"_s;
            }
            return names;
        };
        QList<WorkConsoleTab> visited;
        for (WorkContextButton* context : f.shell->rail()->buttons()) {
            context->click();
            for (WorkConsoleTab tab : f.shell->tabBar()->shownTabs()) {
                f.shell->tabBar()->button(tab)->click();
                QCOMPARE(f.console()->selectedTab(), tab);
                QCOMPARE(current(), QStringList { u"Finance"_s });
                visited << tab;
            }
        }
        QVERIFY(visited.contains(WorkConsoleTab::Hiring));
        QVERIFY(visited.contains(WorkConsoleTab::Finance));
        QVERIFY(visited.contains(WorkConsoleTab::TerminalChat));

        f.shell->rail()->buttons().at(1)->click();
        QCOMPARE(f.console()->selectedTab(), WorkConsoleTab::Hiring);
        chips.first()->setFocus(Qt::TabFocusReason);
        QStringList heard;
        for (int i = 0; i < 4; ++i) {
            QAccessibleInterface* stop = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
            heard << stop->text(QAccessible::Name) + (stop->state().checked ? u" (current)"_s : QString());
            QTest::keyClick(f.window->windowHandle(), Qt::Key_Tab);
        }
        QCOMPARE(heard, (QStringList { u"Finance (current)"_s, u"Hiring"_s, u"Admin"_s, u"Payroll"_s }));

        chips.at(1)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.window->windowHandle(), Qt::Key_Space);
        QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
        chips.at(2)->click();
        chips.at(0)->click();
        QCOMPARE(current(), QStringList { u"Finance"_s });
        QCOMPARE(f.console()->selectedTab(), WorkConsoleTab::Hiring);
        QCOMPARE(f.shell->rail()->buttons().size(), 3);
    }

    // The header's title and subtitle and a rail button are one line (the rail's subtitle two) cut with an ellipsis
    // beside the buttons: the pointer shows each whole, where "Backend ..." could be read no further.
    void cutTitlesShowWholeUnderThePointer()
    {
        Fixture f;
        const QString title = u"Backend engineer hiring round for the platform team"_s;
        const QString subtitle = u"Senior backend engineer, second round of screens"_s;
        QVERIFY(f.t.engineExec(
            u"UPDATE work_context SET title='%1', subtitle='%2' WHERE id='ctx:ops:hire';"_s.arg(title, subtitle)));
        f.console()->refresh();
        WorkContextButton* hire = f.shell->rail()->buttons().at(1);
        QTRY_COMPARE(hire->seed().title, title);
        hire->click();
        QCOMPARE(f.shell->header()->title(), title);
        QStringList tips;
        for (const ClampedText* text : f.shell->header()->findChildren<ClampedText*>()) {
            if (text->text() == title || text->text() == subtitle) {
                tips << text->toolTip();
                QVERIFY(!text->testAttribute(Qt::WA_TransparentForMouseEvents));
            }
        }
        QCOMPARE(tips, (QStringList { title, subtitle }));
        QCOMPARE(hire->toolTip(), title + u'\n' + subtitle);
    }

    void financeTabShowsTheDashboardOfTheContext()
    {
        Fixture f;
        f.console()->setSelectedTab(WorkConsoleTab::Finance);
        auto* dashboard = qobject_cast<DashboardWorkSurface*>(f.shell->tabContent()->surface());
        QVERIFY(dashboard);
        QCOMPARE(dashboard->cards().size(), 4);
        QCOMPARE(dashboard->cards().at(0)->seed().value, u"3"_s);
        QCOMPARE(dashboard->table()->title(), u"Finance"_s);
        // An empty owner shows the kind; an empty summary the priority.
        QCOMPARE(dashboard->table()->rowTexts(),
                 (QList<QStringList> { { u"Check totals"_s, u"task"_s, u"open"_s, u"high"_s } }));
    }

    void aTabShownAgainKeepsItsSurfaceAndShowsWhatChangedMeanwhile()
    {
        Fixture f;
        f.console()->setSelectedTab(WorkConsoleTab::Finance);
        const QPointer<QWidget> finance = f.shell->tabContent()->surface();
        f.console()->setSelectedTab(WorkConsoleTab::Evidence);
        QVERIFY(f.shell->tabContent()->surface() != finance);

        // A read while the finance tab is hidden reaches it when it is shown again, on the same surface.
        f.t.engineExec(u"UPDATE work_item SET title='Check totals twice' WHERE id='i1';"_s);
        f.console()->refresh();
        QTRY_COMPARE(f.console()->snapshot().items.value(0).title, u"Check totals twice"_s);
        f.console()->setSelectedTab(WorkConsoleTab::Finance);
        QCOMPARE(f.shell->tabContent()->surface(), finance.data());
        QVERIFY(finance->isVisible());
        auto* dashboard = qobject_cast<DashboardWorkSurface*>(finance.data());
        QCOMPARE(dashboard->table()->rowTexts().value(0).value(0), u"Check totals twice"_s);
    }

    // A tab first shown after its data came shows its rows with it, each across the width of its list.
    void aTabFirstShownShowsItsRowsAcrossTheirList()
    {
        Fixture f;
        f.console()->setSelectedTab(WorkConsoleTab::Approvals);
        auto* approvals = qobject_cast<WorkApprovalsSurface*>(f.shell->tabContent()->surface());
        QVERIFY(approvals && approvals->isVisible());
        QCOMPARE(approvals->itemRows().size(), 1);
        WorkItemReviewRow* row = approvals->itemRows().constFirst();
        QTRY_VERIFY(row->isVisible());
        // The queue card's frame is a pixel on each side.
        QCOMPARE(row->width(), row->parentWidget()->width() - 2);
        QCOMPARE(approvals->itemRows().constFirst(), row);
    }

    void headerActionsOpenTheSheetFilledIn()
    {
        Fixture f;
        WorkHeader* header = f.shell->header();
        QCOMPARE(header->title(), u"Payroll"_s);
        QCOMPARE(header->subtitle(), u"March run"_s);
        QStringList titles;
        for (PillButton* button : header->actionButtons())
            titles << button->text();
        QCOMPARE(titles, (QStringList { u"Invoice Check"_s, u"Approval Ask"_s, u"Runbook"_s }));

        header->actionButtons().first()->click();
        WorkCreateSheet* sheet = f.shell->createSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->flow(), WorkCreateFlow::Item);
        QCOMPARE(sheet->heading(), u"Create Work Item"_s);
        QCOMPARE(sheet->contextLine(), u"Ops \u00B7 Payroll"_s);
        QCOMPARE(sheet->titleField()->text(), u"Invoice Check for Payroll"_s);
        QCOMPARE(sheet->kindField()->text(), u"finance"_s);
        QCOMPARE(sheet->selectedChips(), QStringList { u"high"_s });

        // Cancel closes it and ends the flow.
        sheet->cancelButton()->click();
        QCOMPARE(f.console()->create()->flow(), std::nullopt);
        QTRY_VERIFY(!f.shell->createSheet());
    }

    void sheetSavesOnlyWithATitleAndShowsItsError()
    {
        Fixture f;
        WorkCreateController* create = f.console()->create();
        create->beginCreate(WorkCreateFlow::Ask);
        WorkCreateSheet* sheet = f.shell->createSheet();
        QVERIFY(sheet);
        QVERIFY(!sheet->kindField());
        QCOMPARE(sheet->chips(u"priority"_s).size(), 0);
        QCOMPARE(sheet->selectedChips(), (QStringList { u"JexAI"_s, u"normal"_s }));
        QVERIFY(!sheet->saveButton()->isEnabled());
        QTest::keyClicks(sheet->titleField(), u"  "_s);
        QVERIFY(!sheet->saveButton()->isEnabled());
        QTest::keyClicks(sheet->titleField(), u"x"_s);
        QVERIFY(sheet->saveButton()->isEnabled());
        QCOMPARE(create->form().title, u"  x"_s);

        // A value none of the chips holds selects none; pressing one stores its value as listed.
        create->setAskUrgency(u"High"_s);
        QCOMPARE(sheet->selectedChips(), QStringList { u"JexAI"_s });
        sheet->chips(u"urgency"_s).at(2)->click();
        QCOMPARE(create->form().askUrgency, u"high"_s);

        f.t.engineExec(u"DROP TABLE ask;"_s);
        sheet->saveButton()->click();
        QVERIFY(sheet->showsError());
        QCOMPARE(sheet->errorText(), u"Could not save ops ask."_s);
        QCOMPARE(f.shell->createSheet(), sheet);
    }

    // Another program touches the database file while the user fills in a new work item: Save cannot store it while
    // the file is checked, and the sheet stays as filled in and says why; Save once the check is done stores it and
    // closes the sheet.
    void aNewWorkItemStaysWhileTheFileIsChecked()
    {
        Fixture f;
        WorkCreateController* create = f.console()->create();
        create->beginCreate(WorkCreateFlow::Item);
        QPointer<WorkCreateSheet> sheet = f.shell->createSheet();
        QVERIFY(sheet);
        QTest::keyClicks(sheet->titleField(), u"Check the March totals"_s);
        const QString items = u"SELECT count(*) FROM work_item WHERE title='Check the March totals';"_s;

        QVERIFY(f.t.touchFile());
        sheet->saveButton()->click();
        QCOMPARE(f.shell->createSheet(), sheet.data());
        QCOMPARE(sheet->titleField()->text(), u"Check the March totals"_s);
        QVERIFY(sheet->showsError());
        QCOMPARE(sheet->errorText(), u"Creating the work item failed: "_s + TempDatabase::checkingReason);
        QCOMPARE(f.t.engineScalar(items), u"0"_s);

        QTRY_VERIFY(f.t.fileChecked());
        sheet->saveButton()->click();
        QCOMPARE(f.t.engineScalar(items), u"1"_s);
        QTRY_VERIFY(!f.shell->createSheet());
    }

    // A one-line field drops the end of a long paste without a word: a body is kept whole, a title is cut and says so.
    void longTextIsKeptWholeOrCutWithANotice()
    {
        Fixture f;
        WorkCreateController* create = f.console()->create();
        const QString pasted = u"a"_s.repeated(40000);
        create->beginCreate(WorkCreateFlow::Item);
        WorkCreateSheet* sheet = f.shell->createSheet();
        QVERIFY(sheet);
        // Cut before the accent's combining mark, never between it and its letter.
        sheet->titleField()->insert(u"b"_s.repeated(WorkCreateController::titleLimit - 1) + u"e\u0301"_s + pasted);
        QCOMPARE(create->form().title.size(), WorkCreateController::titleLimit - 1);
        QCOMPARE(sheet->titleField()->text(), create->form().title);
        QCOMPARE(sheet->errorText(), u"The title keeps its first 32,767 characters; the rest was left out."_s);
        QVERIFY(sheet->showsError());

        create->cancel();
        create->beginCreate(WorkCreateFlow::Ask);
        QTRY_VERIFY(f.shell->createSheet() && f.shell->createSheet()->flow() == WorkCreateFlow::Ask);
        f.shell->createSheet()->titleField()->insert(pasted);
        QCOMPARE(create->form().title.size(), pasted.size());
        QVERIFY(!f.shell->createSheet()->showsError());

        WorkTerminalChatPane pane(Qt::blue);
        pane.field()->insert(pasted);
        QCOMPARE(pane.field()->text().size(), pasted.size());
    }

    // The Terminal Chat tab shows the summary until a shell is opened, then the selected shell; its chip is active.
    void newShellsShowInTheTerminalColumn()
    {
        qputenv(JexTermFactory::shellVariable, "/bin/sh");
        Fixture f;
        QTemporaryDir home;
        f.console()->setHomeDirectory(home.path());
        auto* surface = qobject_cast<WorkTerminalChatSurface*>(f.shell->tabContent()->surface());
        QVERIFY(surface);
        QCOMPARE(surface->shownSession(), nullptr);
        WorkSessionStrip* strip = surface->strip();
        QVERIFY(!strip->prepareButton()->isEnabled());

        QVERIFY(QTest::qWaitForWindowActive(f.window.get(), TestWait::timeoutMs));
        // Return on the focused button opens one, as a keyboard user presses it.
        SinglePress::install();
        strip->newShellButton()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(strip->newShellButton()->hasFocus());
        QTest::keyClick(strip->newShellButton(), Qt::Key_Return);
        // The new shell takes the keyboard: a Space typed next goes to it, not to the button.
        QTRY_VERIFY(surface->findChild<TerminalView*>() && surface->findChild<TerminalView*>()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(f.console()->localSessions().size(), 1);
        strip->newShellButton()->click();
        QCOMPARE(strip->localChips().size(), 2);
        QCOMPARE(surface->shownSession(), f.console()->localSessions().at(1));
        QVERIFY(surface->shownSession()->view());
        strip->localChips().at(0)->click();
        QCOMPARE(surface->shownSession(), f.console()->localSessions().at(0));
        QCOMPARE(strip->localChips().at(0)->chipStyle().font.weight(), QFont::DemiBold);
        QCOMPARE(strip->localChips().at(1)->chipStyle().font.weight(), QFont::Normal);
        qunsetenv(JexTermFactory::shellVariable);
    }

    // A shell's chip is never wider than the strip shows: a long title ends in an ellipsis inside it, whole in the
    // chip's tooltip and name, where it was cut off mid-word at the strip's edge.
    void aLongShellChipEndsInsideTheStrip()
    {
        qputenv(JexTermFactory::shellVariable, "/bin/sh");
        Fixture f;
        f.t.engineExec(u"UPDATE work_context SET title = 'Payroll of every contractor in the northern region' "
                       "WHERE id = 'ctx:ops:payroll';"_s);
        f.open();
        QTemporaryDir home;
        f.console()->setHomeDirectory(home.path());
        auto* surface = qobject_cast<WorkTerminalChatSurface*>(f.shell->tabContent()->surface());
        QVERIFY(surface);
        WorkSessionStrip* strip = surface->strip();
        strip->newShellButton()->click();
        QCOMPARE(strip->localChips().size(), 1);
        WorkChipButton* chip = strip->localChips().constFirst();
        const QWidget* shown = strip->findChild<QScrollArea*>()->viewport();
        // Once laid out: at the width its layout gives it.
        QTRY_VERIFY(chip->isVisible() && chip->width() == std::min(chip->sizeHint().width(), chip->maximumWidth()));
        QVERIFY2(chip->sizeHint().width() > shown->width(), "the strip is wide enough for the whole title");
        QVERIFY2(chip->width() <= shown->width(), qPrintable(u"%1 > %2"_s.arg(chip->width()).arg(shown->width())));
        QCOMPARE(chip->text(), u"Payroll of every contractor in the northern region · shell"_s);
        QCOMPARE(chip->toolTip(), chip->text());
        QCOMPARE(QAccessible::queryAccessibleInterface(chip)->text(QAccessible::Name), chip->text());
        qunsetenv(JexTermFactory::shellVariable);
    }

    // The Ops hub builds a module's console afresh each time it is shown: a shell opened in it runs on and shows
    // again, screen and scroll-back as they were; another module's console lists none of it.
    void aShellOutlivesTheConsoleBuiltAgain()
    {
        qputenv(JexTermFactory::shellVariable, "/bin/bash");
        Fixture f;
        QTemporaryDir home;
        f.console()->setHomeDirectory(home.path());
        f.chatSurface()->strip()->newShellButton()->click();
        TerminalView* view = f.chatSurface()->findChild<TerminalView*>();
        QVERIFY(view);
        QTest::keyClicks(view, u"echo kept-$((6*7))"_s);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(view->terminal()->emulator().screenText().contains(u"kept-42"_s));
        const qint64 pid = view->terminal()->pid();

        WorkTerminalChat approvalsChat(f.t.db(), f.t.path(), u"ops"_s, {});
        f.open(WorkConsoleTab::Approvals, &approvalsChat);
        QVERIFY(f.console()->localSessions().isEmpty());
        f.open();
        QCOMPARE(f.console()->localSessions().size(), 1);
        QCOMPARE(f.chatSurface()->strip()->localChips().size(), 1);
        view = f.chatSurface()->findChild<TerminalView*>();
        QVERIFY(view);
        QCOMPARE(view->terminal()->pid(), pid);
        QVERIFY(view->terminal()->emulator().screenText().contains(u"kept-42"_s));
        QTest::keyClicks(view, u"echo again-$((7*7))"_s);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(view->terminal()->emulator().screenText().contains(u"again-49"_s));
        qunsetenv(JexTermFactory::shellVariable);
    }

    // A question's answer belongs to the console's chat, not to its screen: leaving the module stops nothing, the
    // console built on return shows it being answered, and the answer lands.
    void aPendingAnswerLandsAfterTheConsoleIsGone()
    {
        FakeCodex codex;
        codex.setMode(u"gate"_s);
        Fixture f;
        QTRY_COMPARE(f.console()->selectedPersistentContextId(), u"ctx:ops:payroll"_s);
        f.console()->askTerminalChat(u"Totals?"_s);
        QTRY_COMPARE(codex.runs().size(), 1);
        const qint64 pid = codex.runs().first()[u"pid"_s].toInteger();

        delete f.shell;
        f.shell = nullptr;
        QVERIFY(!FakeCodex::processGone(pid));
        f.open();
        QVERIFY(f.chatSurface()->pane()->showsBusy());
        QVERIFY(!f.chatSurface()->pane()->sendButton()->isEnabled());
        codex.openGate(u"Totals?"_s);
        QTRY_VERIFY(!f.chatSurface()->pane()->showsBusy());
        QCOMPARE(f.t.engineScalar(u"SELECT count(*) FROM work_message WHERE context_id='ctx:ops:payroll' AND "
                                  "speaker='JexAI' AND kind='answer';"_s),
                 u"1"_s);
        QTRY_COMPARE(f.chatSurface()->pane()->messageRows(), 2);
    }

    // Another program holds the write lock when a typed question is sent: the press fails whole and says why, and
    // the question stays in the field to be sent again; once stored, the field is empty for the next one.
    void aQuestionTheDatabaseRefusedStaysInTheField()
    {
        FakeCodex codex;
        codex.setAnswer("Totals are in.");
        Fixture f;
        f.t.db().setBusyTimeout(100);
        QTRY_COMPARE(f.console()->selectedPersistentContextId(), u"ctx:ops:payroll"_s);
        WorkTerminalChatPane* pane = f.chatSurface()->pane();
        QLineEdit* field = pane->field();
        QTest::keyClicks(field, u"Totals?"_s);
        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(pane->shownError(),
                     u"Posting the message failed: the database is busy (another program is writing)"_s);
        QCOMPARE(field->text(), u"Totals?"_s);
        QVERIFY(pane->sendButton()->isEnabled());
        QVERIFY(f.t.engineExec(u"COMMIT;"_s));

        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString());
        QCOMPARE(f.t.engineScalar(u"SELECT body FROM work_message WHERE speaker='Remy';"_s), u"Totals?"_s);
        QTRY_VERIFY(!pane->showsBusy());
        QCOMPARE(pane->shownError(), QString());
    }

    // An answer that arrives while another program writes is shown, marked as not saved, also by the console built
    // again meanwhile; it turns into the stored message once the lock is free.
    void anAnswerWaitingForTheDatabaseIsShownPending()
    {
        FakeCodex codex;
        codex.setMode(u"gate"_s);
        Fixture f;
        f.t.db().setBusyTimeout(100);
        QTRY_COMPARE(f.console()->selectedPersistentContextId(), u"ctx:ops:payroll"_s);
        f.console()->askTerminalChat(u"Totals?"_s);
        QTRY_COMPARE(codex.runs().size(), 1);
        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        codex.openGate(u"Totals?"_s);
        QTRY_COMPARE(f.chat.pendingMessages(u"ctx:ops:payroll"_s).size(), 1);

        f.open();
        WorkTerminalChatPane* pane = f.chatSurface()->pane();
        QCOMPARE(f.console()->snapshot().chat.size(), 1);
        QCOMPARE(pane->messageRows(), 2);
        QCOMPARE(pane->busyText(), u"Waiting to save the answer: another program is writing."_s);
        QVERIFY(!pane->sendButton()->isEnabled());
        QVERIFY(f.t.engineExec(u"COMMIT;"_s));
        QTRY_VERIFY(!pane->showsBusy());
        QTRY_COMPARE(f.console()->snapshot().chat.size(), 2);
        QCOMPARE(pane->messageRows(), 2);
        QCOMPARE(f.t.engineScalar(u"SELECT count(*) FROM work_message WHERE speaker='JexAI';"_s), u"1"_s);
    }

    // The create flow's ask is answered into the ask after its console is gone; the sheet of a console built since
    // is another's and stays open.
    void aSavedAskIsAnsweredAfterTheConsoleIsGone()
    {
        FakeCodex codex;
        codex.setMode(u"gate"_s);
        Fixture f;
        QTRY_VERIFY(f.console()->selectedPersistentContextId().has_value());
        WorkCreateController* create = f.console()->create();
        create->beginCreate(WorkCreateFlow::Ask);
        create->setTitle(u"Who signs?"_s);
        create->saveCreateDraft(WorkCreateFlow::Ask);
        QVERIFY(create->busy());
        QTRY_COMPARE(codex.runs().size(), 1);

        f.open();
        f.console()->create()->beginCreate(WorkCreateFlow::Item);
        codex.openGate(u"Who signs?"_s);
        QTRY_COMPARE(f.t.engineScalar(u"SELECT status FROM ask WHERE question='Who signs?';"_s), u"answered"_s);
        QTRY_COMPARE(f.t.engineScalar(u"SELECT count(*) FROM work_message WHERE speaker='JexAI';"_s), u"1"_s);
        QCOMPARE(f.console()->create()->flow(), WorkCreateFlow::Item);
        QVERIFY(!f.console()->create()->error());
    }

    void inspectorTabsShowTheirSections()
    {
        Fixture f;
        WorkInspector* inspector = f.shell->inspector();
        QCOMPARE(inspector->sectionTitles(), (QStringList { u"AGENTS"_s, u"TIMELINE"_s, u"QUICK ACTIONS"_s }));
        // Payroll is a finance context: Invoice Check, Approval Ask and Runbook.
        QTRY_COMPARE(inspector->quickActionTiles().size(), 3);
        inspector->quickActionTiles().first()->click();
        QVERIFY(f.console()->create()->flow().has_value());
        f.console()->create()->cancel();

        inspector->tabButtons().at(1)->click();
        QCOMPARE(f.console()->inspectorTab(), WorkInspectorTab::Tasks);
        QTRY_COMPARE(inspector->sectionTitles(), QStringList { u"OPEN WORK"_s });
        inspector->tabButtons().at(3)->click();
        QTRY_COMPARE(inspector->sectionTitles(), QStringList { u"SAFETY"_s });

        // Tabs chosen in one turn are built once, as the last of them.
        const QPointer<QWidget> content = inspector->content();
        AddedWidgets built(content->parentWidget());
        inspector->tabButtons().at(0)->click();
        inspector->tabButtons().at(2)->click();
        inspector->tabButtons().at(1)->click();
        QCOMPARE(inspector->content(), content.data());
        QTRY_VERIFY(!content);
        QCOMPARE(built.count, 1);
        QCOMPARE(inspector->sectionTitles(), QStringList { u"OPEN WORK"_s });
    }

    // The selected tab is filled with the foreground colour, light in the dark appearance: its title must not be
    // white there.
    void selectedInspectorTabStaysReadableInBothAppearances_data()
    {
        QTest::addColumn<Appearance>("appearance");
        QTest::newRow("light") << Appearance::Light;
        QTest::newRow("dark") << Appearance::Dark;
    }
    void selectedInspectorTabStaysReadableInBothAppearances()
    {
        QFETCH(Appearance, appearance);
        Fixture f;
        QorvTheme::forceAppearance(f.window.get(), appearance);
        QAbstractButton* selected = f.shell->inspector()->tabButtons().constFirst();
        QVERIFY(selected->isChecked());
        const QImage image = selected->grab().toImage();
        int low = 255;
        int high = 0;
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
            for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x) {
                low = std::min(low, image.pixelColor(x, y).lightness());
                high = std::max(high, image.pixelColor(x, y).lightness());
            }
        }
        QVERIFY2(high - low > 100, "the title vanishes on its fill");
    }

    // A badge never cuts its text, so an agent with a very long tool name stands out of its row; the other rows
    // keep to the inspector's width instead of being widened past its edge with it.
    void oneWideRowLeavesTheOtherInspectorRowsInside()
    {
        Fixture f;
        f.t.engineExec(u"INSERT INTO work_agent(id, context_id, module, name, tool, role, status, current_task, "
                       "updated_at) VALUES ('a1', 'ctx:ops:payroll', 'ops', 'Checker', '%1', 'worker', 'live', "
                       "'Totals', '2025-01-05T00:00:00Z'), ('a2', 'ctx:ops:payroll', 'ops', 'Writer', 'codex', "
                       "'worker', 'live', 'Letters', '2025-01-04T00:00:00Z');"_s.arg(QString(200, u't')));
        f.console()->refresh();
        const auto wideBadgeShown = [&f] {
            for (const WorkBadge* badge : f.shell->inspector()->findChildren<WorkBadge*>()) {
                if (badge->text().size() == 200 && badge->isVisible())
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(wideBadgeShown());
        auto* scroll = f.shell->inspector()->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QTRY_COMPARE(scroll->widget()->width(), scroll->viewport()->width());
    }
};

PAVONET_TEST_CLASS(TestWorkModuleShell)
} // namespace TestWorkModuleShellFile
#include "TestWorkModuleShell.moc"
