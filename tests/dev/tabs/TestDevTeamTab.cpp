#include "dev/tabs/DevTeamTab.h"

#include "TestRegistry.h"
#include "dev/DevWorkspaceFixture.h"
#include "dev/kit/DevText.h"
#include "doubles/TestMetaTypes.h"
#include "terminal/JexTerminalSession.h"

#include <QDateTime>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevTeamTabFixtures {
OpsTabRow teamTab(const QString& id, bool live, std::optional<qint64> stale, const QString& task = QString())
{
    OpsTabRow row;
    row.id = id;
    row.projectId = u"p1"_s;
    row.name = id;
    row.cwd = u"/srv/app"_s;
    row.currentTask = task;
    row.staleSec = stale;
    row.isLive = live;
    return row;
}

QStringList presenceTexts(const QList<DevPresenceCard>& cards)
{
    QStringList shown;
    for (const DevPresenceCard& card : cards)
        shown << card.title + u'|' + card.subtitle + u'|' + card.status + u'|' + QString::number(card.live);
    return shown;
}
} // namespace TestDevTeamTabFixtures

using namespace TestDevTeamTabFixtures;

class TestDevTeamTab final : public QObject
{
    Q_OBJECT

private slots:
    void withoutWebWorkspaceTheMemberIsLocal()
    {
        DevWorkspaceFixture f;
        const DevTeamTab team(f.controller);
        QCOMPARE(team.member(), (DevMemberCard { u"You"_s, u"local workspace"_s, u"local"_s, true }));
        QCOMPARE(team.memberNote(), u"No workspace members yet. They appear after Qorv workspace sync."_s);
        const QList<DevSignal> tiles = team.tiles();
        QCOMPARE(tiles[0].value + u'|' + tiles[0].detail, u"1|local only"_s);
        QCOMPARE(tiles[1].value, u"0"_s);
        QCOMPARE(tiles[1].tone, DevTone::Neutral);
        QVERIFY(team.runningWork(0).isEmpty());
    }

    void runningWorkShowsFourShellsAndFourTabs()
    {
        DevWorkspaceFixture f;
        f.select();
        for (int i = 0; i < 6; ++i)
            f.controller.createLocalSession(u"Shell"_s, std::nullopt);
        DevWorkspaceSnapshot snapshot;
        snapshot.projects << f.controller.state().projects;
        snapshot.devProjectId = u"p1"_s;
        snapshot.tabs = { teamTab(u"stale"_s, false, 5), teamTab(u"live"_s, true, std::nullopt),
                          teamTab(u"busy"_s, true, 125, u"fix login"_s) };
        for (int i = 0; i < 3; ++i)
            snapshot.tabs << teamTab(u"t%1"_s.arg(i), true, 0);
        f.controller.applySnapshot(snapshot, true);
        const DevTeamTab team(f.controller);
        QCOMPARE(team.tiles()[1].value, u"12"_s);
        const qint64 later = f.controller.state().localSessions.first()->startedAt().toMSecsSinceEpoch() + 61000;
        const QStringList shown = presenceTexts(team.runningWork(later));
        QCOMPARE(shown.size(), 8);
        const JexTerminalSession* newest = f.controller.state().localSessions.first();
        QCOMPARE(shown[0],
                 newest->title() + u'|' + DevText::compactPathLabel(newest->currentDirectory())
                     + u"|local \u00B7 1m|1"_s);
        QCOMPARE(shown.mid(4, 3),
                 (QStringList { u"stale|/srv/app|stale|0"_s, u"live|/srv/app|agent \u00B7 never|1"_s,
                                u"busy|fix login|agent \u00B7 2m|1"_s }));
    }

    void registeringAnAgentUpsertsOneRow_data()
    {
        QTest::addColumn<std::optional<QString>>("context");
        QTest::newRow("with context") << std::optional<QString>(u"ctx:dev:app"_s);
        QTest::newRow("without context") << std::optional<QString>();
    }
    void registeringAnAgentUpsertsOneRow()
    {
        QFETCH(std::optional<QString>, context);
        DevWorkspaceFixture f;
        f.select(u"p1"_s, context);
        QVERIFY(DevTeamTab(f.controller).registerAgent(u"Codex"_s, u"codex"_s).ok());
        const std::optional<QString> first = f.scalar(u"SELECT id || '|' || created_at FROM work_agent;"_s);
        f.t.engineExec(u"UPDATE work_agent SET heartbeat_at='old', updated_at='old';"_s);
        JexTerminalSession* shell = f.controller.createLocalSession(u"Shell"_s, std::nullopt);
        QVERIFY(DevTeamTab(f.controller).registerAgent(u"Codex"_s, u"codex"_s).ok());
        QCOMPARE(f.scalar(u"SELECT count(*) FROM work_agent;"_s), u"1"_s);
        QCOMPARE(f.scalar(u"SELECT id || '|' || created_at FROM work_agent;"_s), first);
        QCOMPARE(f.scalar(u"SELECT (context_id IS NULL) || '|' || module || '|' || role || '|' || status || '|' || "
                          "current_task || '|' || session_id || '|' || (heartbeat_at <> 'old') || '|' || "
                          "(updated_at = heartbeat_at) FROM work_agent;"_s),
                 QString::number(!context)
                     + u"|dev|worker|ready|Ready for project work. Risky actions require "
                       "approval.|"_s
                     + shell->title() + u"|1|1"_s);
    }

    void browserAgentIsQaAndNeedsAProject()
    {
        DevWorkspaceFixture f;
        QVERIFY(DevTeamTab(f.controller).registerAgent(u"Browser"_s, u"browser"_s).ok());
        QCOMPARE(f.scalar(u"SELECT count(*) FROM work_agent;"_s), u"0"_s);
        f.select();
        QVERIFY(DevTeamTab(f.controller).registerAgent(u"Browser"_s, u"browser"_s).ok());
        QCOMPARE(f.scalar(u"SELECT role || '|' || (session_id IS NULL) FROM work_agent;"_s), u"qa|1"_s);
        f.t.engineExec(u"DROP TABLE work_agent;"_s);
        QVERIFY(DevTeamTab(f.controller).registerAgent(u"Claude"_s, u"claude"_s).ok());
    }
};

PAVONET_TEST_CLASS(TestDevTeamTab)
#include "TestDevTeamTab.moc"
