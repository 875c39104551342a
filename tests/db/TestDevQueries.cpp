#include "TestRegistry.h"

#include "db/DevQueries.h"
#include "db/DevRows.h"
#include "db/OpsRows.h"
#include "doubles/TempDatabase.h"

#include <QRegularExpression>
#include <QtTest>

namespace TestDevQueriesFile {
namespace {
const QString nowIso = QStringLiteral("2026-01-31T09:05:00Z");

void setNow(LocalDB& db, const QString& iso)
{
    const qint64 ms = QDateTime::fromString(iso, Qt::ISODate).toMSecsSinceEpoch();
    db.setClock([ms] { return ms; });
}

OpsProjectRow project(const QString& id, const QString& name, const QString& goal)
{
    OpsProjectRow row;
    row.id = id;
    row.slug = id;
    row.name = name;
    row.goal = goal;
    return row;
}
} // namespace

class TestDevQueries final : public QObject
{
    Q_OBJECT

private slots:
    void seedWritesTheDefaultDocument_data()
    {
        QTest::addColumn<QString>("goal");
        QTest::addColumn<QString>("overview");
        QTest::newRow("no goal") << ""
                                 << "Site development workspace.";
        QTest::newRow("goal") << "Ship the site"
                              << "Ship the site";
        QTest::newRow("blank goal kept") << "  "
                                         << "  ";
    }

    void seedWritesTheDefaultDocument()
    {
        QFETCH(QString, goal);
        QFETCH(QString, overview);
        TempDatabase t;
        setNow(t.db(), nowIso);
        QVERIFY(!DevQueries(t.db()).fetchDevSRS(QStringLiteral("pj:1")));

        QVERIFY(DevQueries(t.db()).seedDevSRS(project(QStringLiteral("pj:1"), QStringLiteral("Site"), goal)).ok());
        const std::optional<DevSRSRow> document = DevQueries(t.db()).fetchDevSRS(QStringLiteral("pj:1"));
        QVERIFY(document);
        QCOMPARE(*document,
                 (DevSRSRow { "pj:1", overview, "",
                              "Define product requirements, critical flows, constraints, and acceptance criteria.",
                              "Terminal workspace\nBrowser QA\nTasks and bugs\nTeam sessions\nShared memory\nHealth",
                              "", "Each change has an owner, evidence, and verification path.", "", "", nowIso }));
    }

    void seedNeverOverwritesADocument()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        QVERIFY(DevQueries(db).seedDevSRS(project(QStringLiteral("pj:1"), QStringLiteral("Site"), QString())).ok());
        t.engineExec(QStringLiteral("UPDATE dev_srs SET overview='Edited', users=NULL, modules='Mine';"));
        QVERIFY(DevQueries(db)
                    .seedDevSRS(project(QStringLiteral("pj:1"), QStringLiteral("Site"), QStringLiteral("Other goal")))
                    .ok());
        const std::optional<DevSRSRow> document = DevQueries(db).fetchDevSRS(QStringLiteral("pj:1"));
        QVERIFY(document);
        QCOMPARE(document->overview, QStringLiteral("Edited"));
        QCOMPARE(document->users, QString()); // NULL reads as empty
        QCOMPARE(document->modules, QStringLiteral("Mine"));

        // Another process writing the document between the check and the insert keeps its document too.
        t.engineExec(QStringLiteral("CREATE TRIGGER racing BEFORE INSERT ON dev_srs WHEN NEW.project_id='pj:2' BEGIN "
                                    "INSERT INTO dev_srs(project_id, overview) VALUES('pj:2', 'theirs'); END;"));
        QVERIFY(DevQueries(db).seedDevSRS(project(QStringLiteral("pj:2"), QStringLiteral("Two"), QString())).ok());
        QCOMPARE(DevQueries(db).fetchDevSRS(QStringLiteral("pj:2"))->overview, QStringLiteral("theirs"));
        QCOMPARE(DevQueries(db).fetchDevSRS(QStringLiteral("pj:2"))->requirements, QString());
    }

    void browserSessionsOfTheProjectNewestFirst()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral(
            "INSERT INTO dev_browser_session(id, project_id, title, url, engine, status, last_capture_path, "
            "last_error, created_at, updated_at) VALUES"
            "('b:old', 'pj:1', 'Home', 'http://x', 'chromium', 'done', NULL, NULL, 'c', '2026-01-01T00:00:00Z'),"
            "('b:new', 'pj:1', 'Cart', 'http://y', 'chromium', 'failed', '/tmp/c.png', 'boom', 'c', "
            "'2026-01-03T00:00:00Z'),"
            "('b:mid', 'pj:1', 'Login', 'http://z', 'chromium', 'done', NULL, NULL, 'c', '2026-01-02T00:00:00Z'),"
            "('b:other', 'pj:2', 'Other', 'http://o', 'chromium', 'done', NULL, NULL, 'c', '2026-01-09T00:00:00Z');"));

        const QList<DevBrowserSessionRow> sessions
            = DevQueries(t.db()).fetchDevBrowserSessions(QStringLiteral("pj:1"), 2);
        QCOMPARE(sessions,
                 (QList<DevBrowserSessionRow> {
                     { "b:new", "pj:1", "Cart", "http://y", "chromium", "failed", "/tmp/c.png", "boom", "c",
                       "2026-01-03T00:00:00Z" },
                     { "b:mid", "pj:1", "Login", "http://z", "chromium", "done", "", "", "c", "2026-01-02T00:00:00Z" },
                 }));
    }

    void missingTablesReadNothingAndSeedNothing()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral("DROP TABLE dev_srs; DROP TABLE dev_browser_session;"));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QVERIFY(DevQueries(t.db()).seedDevSRS(project(QStringLiteral("pj:1"), QStringLiteral("Site"), QString())).ok());
        QVERIFY(!DevQueries(t.db()).fetchDevSRS(QStringLiteral("pj:1")));
        QVERIFY(DevQueries(t.db()).fetchDevBrowserSessions(QStringLiteral("pj:1"), 10).isEmpty());
        DevBrowserSessionWrite session;
        session.projectId = QStringLiteral("pj:1");
        QVERIFY(DevQueries(t.db()).upsertDevBrowserSession(session).ok());
    }
};

PAVONET_TEST_CLASS(TestDevQueries)
} // namespace TestDevQueriesFile
#include "TestDevQueries.moc"
