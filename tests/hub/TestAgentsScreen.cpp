#include "hub/AgentsScreen.h"

#include "TestRegistry.h"
#include "db/LocalDB.h"
#include "doubles/TempDatabase.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

void addAgent(LocalDB& db, const QString& id, const QString& name, const QString& status, const QString& task,
              const QString& updatedAt)
{
    QVERIFY(db.run(u"INSERT INTO work_agent(id, module, name, tool, role, status, current_task, updated_at) "
                   "VALUES(?,'jex',?,'claude','reviewer',?,?,?);"_s,
                   { id, name, status, task, updatedAt }));
}
} // namespace

class TestAgentsScreen final : public QObject
{
    Q_OBJECT

private slots:
    void figuresCountLiveExactlyAndSearchFilters()
    {
        TempDatabase temp;
        addAgent(temp.db(), u"a"_s, u"Scout"_s, u"live"_s, u"Watching inbox"_s, u"2026-01-03T00:00:00Z"_s);
        addAgent(temp.db(), u"b"_s, u"Runner"_s, u"Running"_s, QString(), u"2026-01-02T00:00:00Z"_s);
        addAgent(temp.db(), u"c"_s, u"Idle"_s, u"running"_s, QString(), u"2026-01-01T00:00:00Z"_s);
        AgentsScreen screen(temp.db(), temp.path(), nullptr);
        QTRY_VERIFY(screen.loaded());
        QCOMPARE(screen.figures().at(0).value, u"3"_s);
        QCOMPARE(screen.figures().at(1).value, u"2"_s);
        QCOMPARE(screen.gridAgents().first().name, u"Scout"_s);
        screen.setSearch(u" INBOX"_s);
        QTRY_COMPARE(screen.gridAgents().size(), 1);
        QCOMPARE(screen.header().count, u"1 local agents"_s);
        screen.setSearch(u"   "_s);
        QTRY_COMPARE(screen.gridAgents().size(), 3);
        QCOMPARE(screen.gridEmptyText(),
                 u"No Jex agents yet - appears when work_agent rows are registered for module jex."_s);
        screen.setSearch(u"nobody"_s);
        QTRY_COMPARE(screen.gridEmptyText(), u"No Jex agents match this search."_s);
        QVERIFY(screen.gridAgents().isEmpty());
    }

    // "Prepared", "Live" and the header count every agent: 250 newer idle agents filled the list and left "Live" at 0
    // over the live ones behind them. A search finds an agent behind them, where it said "0+" and "No Jex agents
    // match this search.".
    void figuresCountPastTheList()
    {
        TempDatabase temp;
        QVERIFY(temp.engineExec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
            "INSERT INTO work_agent(id, module, name, tool, status, updated_at) SELECT 'idle' || i, 'jex', "
            "'Idle ' || i, 'codex', 'ready', strftime('%Y-%m-%dT%H:%M:%SZ', 1800000000 - i * 60, 'unixepoch') FROM n;"
            "INSERT INTO work_agent(id, module, name, tool, status, updated_at) VALUES"
            "('live1', 'jex', 'Scout', 'codex', 'live', '2020-01-01T00:00:00Z'),"
            "('live2', 'jex', 'Runner', 'codex', 'running', '2020-01-01T00:00:00Z');"_s));
        AgentsScreen screen(temp.db(), temp.path(), nullptr);
        QTRY_VERIFY(screen.loaded());
        QCOMPARE(screen.gridAgents().size(), 200);
        QCOMPARE(screen.figures().at(0).value, u"252"_s);
        QCOMPARE(screen.figures().at(1).value, u"2"_s);
        QCOMPARE(screen.header().count, u"252 local agents"_s);
        screen.setSearch(u"scout"_s);
        QTRY_COMPARE(screen.header().count, u"1 local agents"_s);
        QCOMPARE(screen.gridAgents().size(), 1);
        QCOMPARE(screen.gridAgents().constFirst().name, u"Scout"_s);
        QCOMPARE(screen.figures().at(0).value, u"252"_s);
    }

    void prepareCodexRefreshesOneRow()
    {
        TempDatabase temp;
        LocalDB& db = temp.db();
        QVERIFY(db.run(u"INSERT INTO work_context(id, module, slug, updated_at) VALUES('ctx','jex','c','2026');"_s));
        AgentsScreen screen(db, temp.path(), nullptr);
        QTRY_VERIFY(screen.loaded());
        screen.create();
        const std::optional<QString> first = db.scalar(u"SELECT id || '|' || created_at FROM work_agent;"_s);
        QVERIFY(first && first->startsWith(u"agent:swift:"_s));
        QVERIFY(db.run(u"UPDATE work_agent SET status='live', session_id='s1', created_at='2020-01-01T00:00:00Z';"_s));
        screen.create();
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM work_agent;"_s), std::optional(u"1"_s));
        QCOMPARE(db.scalar(u"SELECT context_id || '|' || status || '|' || COALESCE(session_id,'none') || '|' || "
                           "created_at || '|' || current_task FROM work_agent WHERE name='Jex Codex' AND "
                           "tool='codex';"_s),
                 std::optional(u"ctx|ready|none|2020-01-01T00:00:00Z|Prepare a scoped Jex task using LocalDB "
                               "context and approval gates."_s));
        QTRY_COMPARE(screen.gridAgents().size(), 1);
        QCOMPARE(screen.refreshToken(), 2);
    }
};

PAVONET_TEST_CLASS(TestAgentsScreen)
#include "TestAgentsScreen.moc"
