#include "dev/inspector/DevInspector.h"

#include "TestRegistry.h"
#include "dev/DevWorkspaceFixture.h"
#include "dev/assistant/DevAssistantPanel.h"
#include "dev/kit/DevButton.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "dev/workspace/DevWorkspaceView.h"
#include "doubles/TempDatabase.h"
#include "terminal/JexTerminalSession.h"
#include "ui/ClampedText.h"
#include "ui/PillButton.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevInspectorFixtures {
bool inspectorShowsText(QWidget* widget, const QString& text)
{
    const QList<QLabel*> labels = widget->findChildren<QLabel*>();
    const QList<ClampedText*> texts = widget->findChildren<ClampedText*>();
    return std::any_of(labels.begin(), labels.end(), [&](QLabel* label) { return label->text() == text; })
        || std::any_of(texts.begin(), texts.end(), [&](ClampedText* clamped) { return clamped->text() == text; });
}

DevInspector* inspectorColumnOf(DevWorkspaceView& view)
{
    return qobject_cast<DevInspector*>(view.inspectorColumn());
}
} // namespace TestDevInspectorFixtures

using namespace TestDevInspectorFixtures;

class TestDevInspector final : public QObject
{
    Q_OBJECT

private slots:
    void foldsAndOpensOnTheChosenPanel()
    {
        TempDatabase t;
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), QString() });
        DevWorkspaceView view(controller);
        view.resize(1100, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        DevInspector* open = inspectorColumnOf(view);
        QVERIFY(open && !open->collapsed());
        QCOMPARE(open->titleText(), u"DEV Control"_s);
        QCOMPARE(open->hostText(), u"local"_s);
        QTRY_VERIFY(inspectorShowsText(open->panel(), u"WORKSPACE MEMBERS"_s));

        open->toggleButton()->click();
        QTRY_VERIFY(inspectorColumnOf(view)->collapsed());
        DevInspector* strip = inspectorColumnOf(view);
        QCOMPARE(strip->width(), DevWorkspaceView::collapsedInspectorWidth);
        QCOMPARE(strip->toggleButton()->toolTip(), u"Open DEV inspector"_s);
        QTest::keyClick(&view, Qt::Key_3, Qt::ControlModifier);
        QVERIFY(inspectorColumnOf(view)->collapsed());

        inspectorColumnOf(view)->toggleButton()->click();
        QTRY_VERIFY(!inspectorColumnOf(view)->collapsed());
        DevInspector* reopened = inspectorColumnOf(view);
        QCOMPARE(reopened->width(), DevWorkspaceView::inspectorWidth);
        QTRY_VERIFY(inspectorShowsText(reopened->panel(), u"RECENT ACTIVITY"_s));
        QVERIFY(inspectorShowsText(reopened->panel(), u"No project activity yet."_s));

        QTest::keyClick(&view, Qt::Key_4, Qt::ControlModifier);
        QTRY_VERIFY(inspectorShowsText(inspectorColumnOf(view)->panel(), u"NO PROJECT"_s));
        reopened->tabButtons().at(1)->click();
        QTRY_VERIFY(inspectorShowsText(inspectorColumnOf(view)->panel(), u"DEV WORK"_s));
        QCOMPARE(controller->state().inspectorTab, DevInspectorTab::Tasks);
    }

    // Outside text without spaces (a name, a kind, a status, an urgency) is cut inside the fixed column: no panel
    // grows wider than the inspector and runs out of sight.
    void everyPanelKeepsToTheColumnWidth()
    {
        DevWorkspaceFixture f;
        const QString token = QString(300, u'W');
        DevWorkspaceSnapshot snapshot;
        OpsProjectRow project;
        project.id = u"p1"_s;
        project.slug = u"p1"_s;
        project.name = token;
        project.goal = token;
        project.repoPath = u"/srv/"_s + token;
        project.execHost = token;
        snapshot.projects << project;
        OpsTabRow tab;
        tab.id = u"t1"_s;
        tab.projectId = u"p1"_s;
        tab.name = token;
        tab.currentTask = token;
        tab.staleSec = 5;
        snapshot.tabs << tab;
        snapshot.updates << OpsUpdateRow { u"u1"_s, u"p1"_s, {}, u"2026-01-01T00:00:00Z"_s, token, token };
        OpsAskRow ask;
        ask.id = u"a1"_s;
        ask.projectSlug = u"p1"_s;
        ask.question = token;
        ask.urgency = token;
        ask.status = u"open"_s;
        snapshot.asks << ask;
        WorkItemRecord item;
        item.id = u"i1"_s;
        item.kind = token;
        item.priority = token;
        item.title = token;
        item.status = u"open"_s;
        snapshot.devRows.workItems << item;
        WorkAgentRecord agent;
        agent.name = token;
        agent.status = token;
        snapshot.devRows.agents << agent;
        snapshot.devProjectId = u"p1"_s;
        f.controller.applySnapshot(snapshot, false);

        DevInspector inspector(&f.controller, false);
        inspector.setFixedSize(DevWorkspaceView::inspectorWidth, 700);
        inspector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inspector, TestWait::timeoutMs));
        for (DevInspectorTab shown : allDevInspectorTabs()) {
            if (shown != f.controller.state().inspectorTab) {
                const QWidget* before = inspector.panel();
                f.controller.setInspectorTab(shown);
                QTRY_VERIFY(inspector.panel() != before);
            }
            const QWidget* page = inspector.panel()->parentWidget();
            QVERIFY2(page->minimumSizeHint().width() <= page->parentWidget()->width(),
                     qPrintable(devInspectorTabRawValue(shown)));
        }
    }

    void captureNeedsShellOutput()
    {
        TempDatabase t;
        auto* controller = new DevWorkspaceController(WorkConsoleContext::jex(), { &t.db(), QString() });
        controller->setInspectorTab(DevInspectorTab::Tasks);
        DevWorkspaceView view(controller);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        QCOMPARE(inspectorColumnOf(view)->titleText(), u"Jex Control"_s);
        const auto capture = [&] { return inspectorColumnOf(view)->panel()->findChild<PillButton*>(u"capture"_s); };
        QTRY_VERIFY(capture());
        QVERIFY(!capture()->isEnabled());
        JexTerminalSession* shell = controller->createLocalSession(u"Shell"_s, std::nullopt);
        QTRY_VERIFY(capture() && !capture()->isEnabled());
        shell->transcript().append(u"make: *** [all] Error 2"_s);
        // The next refresh looks at the output again.
        controller->applySnapshot({}, true);
        QTRY_VERIFY(capture() && capture()->isEnabled());
        QVERIFY(inspectorShowsText(inspectorColumnOf(view)->panel(), u"ready"_s));
    }

    // Task, Bug and Capture say what they could not do: under another program's write lock the inspector says the
    // database is busy, and the next press that is stored takes the message away.
    void tasksPanelPressesSayWhatTheyCouldNotDo()
    {
        TempDatabase t;
        t.db().setBusyTimeout(100);
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), QString() });
        DevWorkspaceSnapshot snapshot;
        OpsProjectRow project;
        project.id = u"p1"_s;
        project.slug = u"app"_s;
        project.name = u"App"_s;
        snapshot.projects << project;
        snapshot.devProjectId = project.id;
        controller->applySnapshot(snapshot, false);
        controller->setInspectorTab(DevInspectorTab::Tasks);
        DevWorkspaceView view(controller);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        const auto button = [&](const QString& caption) -> PillButton* {
            for (PillButton* pill : inspectorColumnOf(view)->panel()->findChildren<PillButton*>()) {
                if (pill->text() == caption)
                    return pill;
            }
            return nullptr;
        };
        QTRY_VERIFY(button(u"Task"_s));

        QVERIFY(t.engineExec(u"BEGIN IMMEDIATE;"_s));
        button(u"Task"_s)->click();
        QVERIFY(t.engineExec(u"COMMIT;"_s));
        QCOMPARE(inspectorColumnOf(view)->errorText(),
                 u"Creating the work item failed: the database is busy (another program is writing)"_s);
        QCOMPARE(t.engineScalar(u"SELECT count(*) FROM work_item;"_s), u"0"_s);

        button(u"Bug"_s)->click();
        QCOMPARE(inspectorColumnOf(view)->errorText(), QString());
        QCOMPARE(t.engineScalar(u"SELECT kind FROM work_item;"_s), u"bug"_s);
    }

    void assistantTabWithoutProjectOrShell()
    {
        TempDatabase t;
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), QString() });
        controller->setWorkspaceTab(DevWorkspaceTab::Assistant);
        DevWorkspaceView view(controller);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        auto* panel = view.tabContent()->findChild<DevAssistantPanel*>();
        QVERIFY(panel);
        QCOMPARE(panel->signalText(0), u"dev"_s);
        QCOMPARE(panel->signalText(1), u"new session"_s);
        QCOMPARE(panel->signalText(2), u"none"_s);
        QCOMPARE(panel->previewText(), u"Open or select a terminal to capture recent output for the assistant."_s);
        for (PillButton* button : panel->transcriptButtons())
            QVERIFY(!button->isEnabled());

        JexTerminalSession* shell = controller->createLocalSession(u"Shell"_s, std::nullopt);
        shell->transcript().append(u"OPENAI_API_KEY=abcdefgh1234"_s);
        controller->applySnapshot({}, true);
        QTRY_COMPARE(panel->previewText(), u"OPENAI_API_KEY=[redacted]"_s);
        QVERIFY(panel->transcriptButtons().first()->isEnabled());
        QCOMPARE(panel->signalText(2), u"capturing"_s);

        panel->contextButton()->click();
        QTRY_VERIFY(panel->promptEditor()->toPlainText().startsWith(u"Pavonet DEV assistant context."_s));
        QCOMPARE(controller->state().assistantPrompt, panel->promptEditor()->toPlainText());
        panel->targetButtons().at(1)->click();
        QCOMPARE(controller->state().assistantTarget, WorkAssistantTarget::Claude);
    }
};

PAVONET_TEST_CLASS(TestDevInspector)
#include "TestDevInspector.moc"
