#include "dev/DevInspector.h"

#include "TestRegistry.h"
#include "dev/DevAssistantPanel.h"
#include "dev/DevButton.h"
#include "dev/DevWorkspaceController.h"
#include "dev/DevWorkspaceView.h"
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
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        DevInspector* open = inspectorColumnOf(view);
        QVERIFY(open && !open->collapsed());
        QCOMPARE(open->titleText(), u"DEV Control"_s);
        QCOMPARE(open->hostText(), u"local"_s);
        QTRY_VERIFY(inspectorShowsText(open->panel(), u"WORKSPACE MEMBERS"_s));

        open->toggleButton()->click();
        DevInspector* strip = inspectorColumnOf(view);
        QVERIFY(strip->collapsed());
        QCOMPARE(strip->width(), DevWorkspaceView::collapsedInspectorWidth);
        QCOMPARE(strip->toggleButton()->toolTip(), u"Open DEV inspector"_s);
        QTest::keyClick(&view, Qt::Key_3, Qt::ControlModifier);
        QVERIFY(inspectorColumnOf(view)->collapsed());

        inspectorColumnOf(view)->toggleButton()->click();
        DevInspector* reopened = inspectorColumnOf(view);
        QVERIFY(!reopened->collapsed());
        QCOMPARE(reopened->width(), DevWorkspaceView::inspectorWidth);
        QTRY_VERIFY(inspectorShowsText(reopened->panel(), u"RECENT ACTIVITY"_s));
        QVERIFY(inspectorShowsText(reopened->panel(), u"No project activity yet."_s));

        QTest::keyClick(&view, Qt::Key_4, Qt::ControlModifier);
        QTRY_VERIFY(inspectorShowsText(inspectorColumnOf(view)->panel(), u"NO PROJECT"_s));
        reopened->tabButtons().at(1)->click();
        QTRY_VERIFY(inspectorShowsText(inspectorColumnOf(view)->panel(), u"DEV WORK"_s));
        QCOMPARE(controller->state().inspectorTab, DevInspectorTab::Tasks);
    }

    void captureNeedsShellOutput()
    {
        TempDatabase t;
        auto* controller = new DevWorkspaceController(WorkConsoleContext::jex(), { &t.db(), QString() });
        controller->setInspectorTab(DevInspectorTab::Tasks);
        DevWorkspaceView view(controller);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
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

    void assistantTabWithoutProjectOrShell()
    {
        TempDatabase t;
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), QString() });
        controller->setWorkspaceTab(DevWorkspaceTab::Assistant);
        DevWorkspaceView view(controller);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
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
