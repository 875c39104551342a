#include "dev/DevTeamPanel.h"

#include "DevKitTexts.h"
#include "DevWorkspaceFixture.h"
#include "TestRegistry.h"
#include "ui/PillButton.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestDevTeamPanel final : public QObject
{
    Q_OBJECT

private slots:
    void rolesRegisterAgentsAndHandoffsOpenTheirSheets()
    {
        DevWorkspaceFixture f(true);
        f.storeApp();
        DevTeamPanel panel(&f.controller);
        QCOMPARE(panel.memberLine(), u"You|local workspace|local"_s);
        QVERIFY(panel.agentTitles().isEmpty());
        QVERIFY(!panel.syncIndicatorShown());

        f.controller.refresh(false);
        QTRY_VERIFY(f.controller.state().selectedWorkContextId.has_value());
        panel.button(u"Browser"_s)->click();
        panel.button(u"Codex"_s)->click();
        QTRY_COMPARE(panel.agentTitles().size(), 2);
        QVERIFY(panel.errorText().isEmpty());

        panel.button(u"Create Order"_s)->click();
        QVERIFY(f.controller.state().orderSheetPresented);
        panel.button(u"Create Ask"_s)->click();
        QVERIFY(f.controller.state().askSheetPresented);
    }

    void anAgentStoredWithNullsShowsItsFallbackTitleAndNoLoneSeparator()
    {
        DevWorkspaceFixture f(true);
        f.storeApp(u"INSERT INTO work_agent(id, context_id, module, name, tool, role, status) "
                   "VALUES('agent:1', 'ctx:dev:app', 'dev', NULL, 'codex', NULL, NULL);"_s);
        DevTeamPanel panel(&f.controller);
        f.controller.refresh(false);
        QTRY_COMPARE(panel.agentTitles().size(), 1);
        const QWidget* card = panel.findChild<QWidget*>(u"agent:"_s);
        QVERIFY(card);
        QCOMPARE(kitTexts(card), (QStringList { u"Unnamed agent"_s, u"codex"_s, u"No details."_s }));
    }
};

PAVONET_TEST_CLASS(TestDevTeamPanel)
#include "TestDevTeamPanel.moc"
