#include "dev/workspace/DevWorkspaceReader.h"

#include "TestRegistry.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "doubles/TempDatabase.h"

#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace TestDevWorkspaceReaderFixtures {
void addProject(TempDatabase& t, const QString& id, const QString& slug, const QString& name, int priority,
                const QString& updatedAt, const QString& status = u"active"_s)
{
    t.engineExec(u"INSERT INTO project(id, slug, name, goal, status, priority, updated_at) VALUES('%1', '%2', '%3', "
                 "' goal ', '%4', %5, '%6');"_s.arg(id, slug, name, status)
                     .arg(priority)
                     .arg(updatedAt));
}
} // namespace TestDevWorkspaceReaderFixtures

using namespace TestDevWorkspaceReaderFixtures;

class TestDevWorkspaceReader final : public QObject
{
    Q_OBJECT

private slots:
    void projectContextIsWrittenFromTheProject()
    {
        TempDatabase t;
        addProject(t, u"p1"_s, u"My-App "_s, u"  My App "_s, 3, u"2026-01-01T00:00:00Z"_s, QString());
        const DevWorkspaceSnapshot snapshot = DevWorkspaceReader::read(t.db(), false, std::nullopt);
        QCOMPARE(snapshot.devProjectId, u"p1"_s);
        QCOMPARE(snapshot.devRows.workContextId, u"ctx:dev:my-app"_s);
        // The read writes nothing; it tells the workspace that the context is to be written.
        QVERIFY(snapshot.devRows.workContextStale);
        QCOMPARE(t.engineScalar(u"SELECT COUNT(*) FROM work_context;"_s), u"0"_s);
        QCOMPARE(DevWorkspaceController::writeProjectContext(t.db(), snapshot.projects.first()), u"ctx:dev:my-app"_s);
        QVERIFY(!DevWorkspaceReader::read(t.db(), false, std::nullopt).devRows.workContextStale);
        QCOMPARE(
            t.engineScalar(u"SELECT module || '|' || kind || '|' || slug || '|' || title || '|' || subtitle || '|' "
                           "|| status || '|' || owner || '|' || external_ref || '|' || metadata_json "
                           "FROM work_context;"_s),
            u"dev|project|my-app|My App| goal |active|Remy|p1|{}"_s);
    }

    void contextWrittenByOthersKeepsItsIdOwnerAndMetadata()
    {
        TempDatabase t;
        addProject(t, u"p1"_s, u"app"_s, u"App"_s, 3, u"2026-01-01T00:00:00Z"_s);
        t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, subtitle, status, owner, external_ref, "
                     "metadata_json, created_at, updated_at) VALUES('ctx-elsewhere', 'dev', 'project', 'app', 'App', "
                     "' goal ', 'active', 'agent-7', 'p1', '{\"k\":1}', '2020-01-01T00:00:00Z', "
                     "'2020-01-01T00:00:00Z');"_s);
        DevWorkspaceSnapshot snapshot = DevWorkspaceReader::read(t.db(), false, std::nullopt);
        QCOMPARE(snapshot.devRows.workContextId, u"ctx-elsewhere"_s);
        QVERIFY(!snapshot.devRows.workContextStale);
        // Nothing of the project differs: nothing is written, the last change stays.
        QCOMPARE(DevWorkspaceController::writeProjectContext(t.db(), snapshot.projects.first()), u"ctx-elsewhere"_s);
        QCOMPARE(t.engineScalar(u"SELECT owner || '|' || metadata_json || '|' || updated_at FROM work_context;"_s),
                 u"agent-7|{\"k\":1}|2020-01-01T00:00:00Z"_s);

        t.engineExec(u"UPDATE project SET name='App 2' WHERE id='p1';"_s);
        snapshot = DevWorkspaceReader::read(t.db(), false, std::nullopt);
        QCOMPARE(snapshot.devRows.workContextId, u"ctx-elsewhere"_s);
        QVERIFY(snapshot.devRows.workContextStale);
        QCOMPARE(DevWorkspaceController::writeProjectContext(t.db(), snapshot.projects.first()), u"ctx-elsewhere"_s);
        QCOMPARE(t.engineScalar(u"SELECT title || '|' || owner || '|' || metadata_json || '|' || "
                                "(updated_at > '2020-01-01T00:00:00Z') FROM work_context;"_s),
                 u"App 2|agent-7|{\"k\":1}|1"_s);
    }

    void projectWithoutNameListsEveryDevContext()
    {
        TempDatabase t;
        addProject(t, u"p1"_s, u"app"_s, u"  "_s, 3, u"2026-01-01T00:00:00Z"_s);
        t.engineExec(u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) VALUES"
                     "('i1', 'ctx:dev:other', 'dev', 'task', 'T', 'open', 'normal', '2026-01-01T00:00:00Z'),"
                     "('i2', NULL, 'dev', 'task', 'T', 'open', 'normal', '2026-01-01T00:00:00Z'),"
                     "('i3', NULL, 'ops', 'task', 'T', 'open', 'normal', '2026-01-01T00:00:00Z');"_s);
        const DevWorkspaceSnapshot snapshot = DevWorkspaceReader::read(t.db(), false, std::nullopt);
        QVERIFY(!snapshot.devRows.workContextId);
        QVERIFY(!DevWorkspaceController::writeProjectContext(t.db(), snapshot.projects.first()));
        QCOMPARE(t.engineScalar(u"SELECT COUNT(*) FROM work_context;"_s), u"0"_s);
        QCOMPARE(snapshot.devRows.workItems.size(), 2);
    }

    void rowsComeFromTheKeptOrTheFirstProject()
    {
        TempDatabase t;
        // Equal priority: the later update comes first.
        addProject(t, u"old"_s, u"old"_s, u"Old"_s, 2, u"2026-01-01T00:00:00Z"_s);
        addProject(t, u"new"_s, u"new"_s, u"New"_s, 2, u"2026-02-01T00:00:00Z"_s);
        addProject(t, u"low"_s, u"low"_s, u"Low"_s, 5, u"2026-03-01T00:00:00Z"_s);
        t.engineExec(u"INSERT INTO dev_browser_session(id, project_id, url, updated_at) VALUES"
                     "('b1', 'low', 'http://localhost:3000', '2026-01-02T00:00:00Z'),"
                     "('b2', 'low', '', '2026-01-01T00:00:00Z');"_s);
        QCOMPARE(DevWorkspaceReader::read(t.db(), false, u"low"_s).devProjectId, u"new"_s);
        QCOMPARE(DevWorkspaceReader::read(t.db(), true, u"gone"_s).devProjectId, u"new"_s);
        const DevWorkspaceSnapshot kept = DevWorkspaceReader::read(t.db(), true, u"low"_s);
        QCOMPARE(kept.devProjectId, u"low"_s);
        QCOMPARE(kept.devRows.workContextId, u"ctx:dev:low"_s);
        QCOMPARE(kept.devRows.browserSessions.first().url, u"http://localhost:3000"_s);
        QCOMPARE(kept.projects.size(), 3);
    }

    // Another project's newer updates and asks fill every list's limit, and the project's own done items fill the
    // work list's: the selected project's updates, asks and open work are read all the same.
    void projectRowsAreReadBehindAsManyOtherRows()
    {
        TempDatabase t;
        addProject(t, u"p"_s, u"p"_s, u"P"_s, 1, u"2026-01-01T00:00:00Z"_s);
        addProject(t, u"busy"_s, u"busy"_s, u"Busy"_s, 2, u"2026-01-01T00:00:00Z"_s);
        const QString rows = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
        QVERIFY(t.engineExec(
            rows.arg(DevWorkspaceReader::asksLimit)
            + u"INSERT INTO ask(id, project_id, ts, question, urgency, status) "
              "SELECT 'other:' || i, 'busy', '2026-03-01T00:00:00Z', 'Q', 'high', 'open' FROM n;"
              "INSERT INTO ask(id, project_id, ts, question, urgency, status) VALUES "
              "('own:open', 'p', '2026-01-01T00:00:00Z', 'Q', 'normal', 'open'), "
              "('own:answered', 'p', '2026-01-01T00:00:00Z', 'Q', 'normal', 'answered');"_s
            + rows.arg(DevWorkspaceReader::updatesLimit)
            + u"INSERT INTO \"update\"(id, project_id, ts, kind, body) "
              "SELECT 'other:' || i, 'busy', '2026-03-01T00:00:00Z', 'note', 'B' FROM n;"
              "INSERT INTO \"update\"(id, project_id, ts, kind, body) VALUES "
              "('own', 'p', '2026-01-01T00:00:00Z', 'note', 'P');"_s
            + rows.arg(DevWorkspaceReader::workItemsLimit)
            + u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) "
              "SELECT 'done:' || i, 'ctx:dev:p', 'dev', 'task', 'T', 'done', 'high', '2026-03-01T00:00:00Z' FROM n;"
              "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) VALUES "
              "('bug', 'ctx:dev:p', 'dev', 'bug', 'B', 'open', 'normal', '2026-01-01T00:00:00Z');"_s));
        const DevWorkspaceSnapshot snapshot = DevWorkspaceReader::read(t.db(), false, std::nullopt);
        QCOMPARE(snapshot.devProjectId, u"p"_s);
        QStringList asks;
        for (const OpsAskRow& ask : snapshot.asks)
            asks << ask.id;
        QCOMPARE(asks, (QStringList { u"own:open"_s, u"own:answered"_s }));
        QCOMPARE(snapshot.updates.size(), 1);
        QCOMPARE(snapshot.updates.first().id, u"own"_s);
        QCOMPARE(snapshot.devRows.workItems.size(), DevWorkspaceReader::workItemsLimit);
        QVERIFY(std::any_of(snapshot.devRows.workItems.cbegin(), snapshot.devRows.workItems.cend(),
                            [](const WorkItemRecord& item) { return item.id == u"bug"_s; }));
        QCOMPARE(snapshot.openAskTotal, DevWorkspaceReader::asksLimit + 1);
        // The other project's, when it is the one kept.
        QCOMPARE(DevWorkspaceReader::read(t.db(), true, u"busy"_s).asks.size(), DevWorkspaceReader::asksLimit);
    }

    void openAsksAreCountedPastTheListsLimit()
    {
        TempDatabase t;
        addProject(t, u"p"_s, u"p"_s, u"P"_s, 1, u"2026-01-01T00:00:00Z"_s);
        t.engineExec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                     "INSERT INTO ask(id, project_id, ts, question, urgency, status) "
                     "SELECT 'ask:' || i, 'p', '2026-01-01T00:00:00Z', 'Q', 'normal', 'open' FROM n;"_s.arg(
                         DevWorkspaceReader::asksLimit + 40));
        const DevWorkspaceSnapshot snapshot = DevWorkspaceReader::read(t.db(), false, std::nullopt);
        QCOMPARE(snapshot.asks.size(), DevWorkspaceReader::asksLimit);
        QCOMPARE(snapshot.openAskTotal, DevWorkspaceReader::asksLimit + 40);
    }
};

PAVONET_TEST_CLASS(TestDevWorkspaceReader)
#include "TestDevWorkspaceReader.moc"
