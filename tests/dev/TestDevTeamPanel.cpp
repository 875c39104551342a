#include "dev/DevTeamPanel.h"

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
        f.t.engineExec(
            u"INSERT INTO project(id, slug, name, status, priority) VALUES('p1', 'app', 'App', 'active', 3);"_s);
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
};

PAVONET_TEST_CLASS(TestDevTeamPanel)
#include "TestDevTeamPanel.moc"
