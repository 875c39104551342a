#include "dev/tabs/DevSrsTab.h"

#include "TestRegistry.h"
#include "dev/DevWorkspaceFixture.h"
#include "dev/tabs/DevSrsPanel.h"
#include "ui/PillButton.h"

#include <QPointer>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestDevSrsTab final : public QObject
{
    Q_OBJECT

private slots:
    void blocksShowFiveFieldsAsStored()
    {
        QVERIFY(DevSrsTab::blocks(std::nullopt).isEmpty());
        DevSRSRow srs { u"p1"_s,    u"o"_s, u"users"_s,       u"r"_s,    u"m"_s,
                        u"flows"_s, u"a"_s, u"constraints"_s, QString(), QString() };
        QList<QPair<QString, QString>> blocks = DevSrsTab::blocks(srs);
        QStringList shown;
        for (const auto& [title, text] : blocks)
            shown << title + u'=' + text;
        QCOMPARE(shown,
                 (QStringList { u"Overview=o"_s, u"Requirements=r"_s, u"Modules=m"_s, u"Acceptance=a"_s,
                                u"Open Questions=No open questions recorded."_s }));
        srs.openQuestions = u" \n"_s;
        QCOMPARE(DevSrsTab::blocks(srs).last().second, u" \n"_s);
    }

    void createSrsSeedsOnceFromTheProject()
    {
        DevWorkspaceFixture f;
        QVERIFY(DevSrsTab(f.controller).createSrs().ok());
        QCOMPARE(f.scalar(u"SELECT count(*) FROM dev_srs;"_s), u"0"_s);
        f.select();
        QVERIFY(DevSrsTab(f.controller).createSrs().ok());
        QCOMPARE(f.scalar(u"SELECT overview FROM dev_srs WHERE project_id='p1';"_s),
                 u"App p1 development workspace."_s);
        f.t.engineExec(u"UPDATE dev_srs SET overview='edited';"_s);
        QVERIFY(DevSrsTab(f.controller).createSrs().ok());
        QCOMPARE(f.scalar(u"SELECT overview FROM dev_srs;"_s), u"edited"_s);
    }

    void panelDrawsAgainOnlyTheBlockWhoseTextChanged()
    {
        DevWorkspaceFixture f;
        f.select();
        DevSrsPanel panel(&f.controller);
        DevWorkspaceSnapshot snapshot;
        snapshot.projects = f.controller.state().projects;
        snapshot.devProjectId = u"p1"_s;
        snapshot.devRows.srs = DevSRSRow { u"p1"_s, u"o"_s, {}, u"r"_s, u"m"_s, {}, u"a"_s, {}, u"q"_s, {} };
        f.controller.applySnapshot(snapshot, true);
        const auto blocks = [&] {
            QList<QPointer<QWidget>> shown;
            for (QWidget* block : panel.blockWidgets())
                shown << block;
            return shown;
        };
        const QList<QPointer<QWidget>> first = blocks();
        QCOMPARE(first.size(), 5);

        snapshot.devRows.srs->updatedAt = u"later"_s;
        f.controller.applySnapshot(snapshot, true);
        QCOMPARE(blocks(), first);

        snapshot.devRows.srs->modules = u"more modules"_s;
        f.controller.applySnapshot(snapshot, true);
        QTRY_VERIFY(!first.at(2));
        const QList<QPointer<QWidget>> after = blocks();
        QCOMPARE(after.mid(0, 2), first.mid(0, 2));
        QCOMPARE(after.mid(3), first.mid(3));
        QCOMPARE(panel.shownTexts().at(2), u"MODULES|more modules"_s);
    }

    // Without a project both actions would write nothing: they wait, saying for what.
    void panelActionsWaitForAProject()
    {
        DevWorkspaceFixture f;
        DevSrsPanel panel(&f.controller);
        for (PillButton* action : { panel.createButton(), panel.proposeButton() }) {
            QVERIFY(!action->isEnabled());
            QCOMPARE(action->toolTip(), u"Select a project first"_s);
        }
        f.select();
        for (PillButton* action : { panel.createButton(), panel.proposeButton() }) {
            QTRY_VERIFY(action->isEnabled());
            QVERIFY(action->toolTip().isEmpty());
        }
    }

    void proposedDecisionsAreSeparateRows()
    {
        DevWorkspaceFixture f(false, WorkConsoleContext::jex());
        f.select();
        QVERIFY(DevSrsTab(f.controller).proposeDecision().ok());
        QVERIFY(DevSrsTab(f.controller).proposeDecision().ok());
        QCOMPARE(f.scalar(u"SELECT count(DISTINCT id) || '|' || max(context_id) || '|' || max(module) || '|' || "
                          "max(title) || '|' || max(status) || '|' || max(proposal) || '|' || max(rationale) || '|' || "
                          "max(risk) || '|' || max(decided_by) || '|' || min(created_at = updated_at) "
                          "FROM work_decision;"_s),
                 u"2|ctx:dev:app|dev|Review project decision|proposed|Use Jex project SRS, tasks, browser QA, and "
                 "shared memory as the default workflow.|Keeps terminals, bugs, agents, and requirements "
                 "connected.|normal||1"_s);
        QVERIFY(f.scalar(u"SELECT updated_at FROM work_context;"_s) != u"2020-01-01T00:00:00Z"_s);
    }

    void decisionWithoutContextOrTable()
    {
        DevWorkspaceFixture f;
        QVERIFY(DevSrsTab(f.controller).proposeDecision().ok());
        QCOMPARE(f.scalar(u"SELECT count(*) FROM work_decision;"_s), u"0"_s);
        f.select(u"p1"_s, std::nullopt);
        QVERIFY(DevSrsTab(f.controller).proposeDecision().ok());
        QCOMPARE(f.scalar(u"SELECT count(*) FROM work_decision WHERE context_id IS NULL;"_s), u"1"_s);
        f.t.engineExec(u"DROP TABLE work_decision;"_s);
        QVERIFY(DevSrsTab(f.controller).proposeDecision().ok());
        f.t.engineExec(u"CREATE TABLE work_decision(id TEXT PRIMARY KEY, context_id TEXT, module TEXT, title TEXT, "
                       "status TEXT, proposal TEXT, rationale TEXT, risk TEXT, decided_by TEXT, created_at TEXT, "
                       "updated_at TEXT CHECK (0));"_s);
        QVERIFY(DevSrsTab(f.controller).proposeDecision().error().startsWith(u"Proposing the decision failed: "_s));
    }
};

PAVONET_TEST_CLASS(TestDevSrsTab)
#include "TestDevSrsTab.moc"
