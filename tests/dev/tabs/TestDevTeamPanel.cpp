#include "dev/tabs/DevTeamPanel.h"

#include "TestRegistry.h"
#include "dev/DevKitTexts.h"
#include "dev/DevWorkspaceFixture.h"
#include "ui/PillButton.h"

#include <QPointer>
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

    void onlyTheCardOfAChangedAgentIsDrawnAgain()
    {
        DevWorkspaceFixture f;
        f.select();
        DevTeamPanel panel(&f.controller);
        DevWorkspaceSnapshot snapshot;
        snapshot.projects = f.controller.state().projects;
        snapshot.devProjectId = u"p1"_s;
        for (const char* name : { "alpha", "beta", "gamma" }) {
            WorkAgentRecord agent;
            agent.id = u"agent:"_s + QString::fromLatin1(name);
            agent.name = QString::fromLatin1(name);
            agent.status = u"idle"_s;
            snapshot.devRows.agents << agent;
        }
        f.controller.applySnapshot(snapshot, true);
        const auto cards = [&] {
            QList<QPointer<QWidget>> shown;
            for (QWidget* card : panel.cardWidgets())
                shown << card;
            return shown;
        };
        const QList<QPointer<QWidget>> first = cards();
        QCOMPARE(panel.agentTitles(), (QStringList { u"alpha"_s, u"beta"_s, u"gamma"_s }));

        f.controller.applySnapshot(snapshot, true);
        QCOMPARE(cards(), first);

        snapshot.devRows.agents[0].status = u"busy"_s;
        f.controller.applySnapshot(snapshot, true);
        QTRY_VERIFY(!first.at(first.size() - 3));
        const QList<QPointer<QWidget>> after = cards();
        QCOMPARE(after.size(), first.size());
        QCOMPARE(after.mid(after.size() - 2), first.mid(first.size() - 2));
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
