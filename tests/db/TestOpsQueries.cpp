#include "TestRegistry.h"

#include "db/OpsQueries.h"
#include "db/OpsRows.h"
#include "doubles/TempDatabase.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestOpsQueriesFile {
namespace {
const QString nowIso = QStringLiteral("2026-01-31T09:05:00Z");

qint64 msOf(const QString& iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toMSecsSinceEpoch();
}

void setNow(LocalDB& db, const QString& iso)
{
    const qint64 ms = msOf(iso);
    db.setClock([ms] { return ms; });
}

// Points the home folder at a private temporary folder for the life of the object (the mirror file lives there).
class TemporaryHome final
{
public:
    TemporaryHome()
        : m_previous(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
    }
    ~TemporaryHome() { qputenv("HOME", m_previous); }
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.filePath(relative); }
    QStringList mirrorFiles() const
    {
        QStringList found;
        QDirIterator it(m_dir.path(), { QStringLiteral("PROJECT.md") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(m_dir.path()).relativeFilePath(it.next());
        return found;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString& path, const QString& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content.toUtf8());
}

int count(LocalDB& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(";")).value_or(QString()).toInt();
}

template<class Row> QStringList ids(const QList<Row>& rows)
{
    QStringList values;
    for (const Row& row : rows)
        values << row.id;
    return values;
}

const QRegularExpression uuidTail(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

void addProject(TempDatabase& t, const QString& id, const QString& slug, const QString& priority,
                const QString& updatedAt)
{
    t.engineExec(QStringLiteral("INSERT INTO project(id, slug, name, status, priority, control_dir, exec_host, "
                                "created_at, updated_at) VALUES('%1', '%2', '%2', 'active', %3, '', 'local', '%4', "
                                "'%4');")
                     .arg(id, slug, priority, updatedAt));
}

void addAsk(TempDatabase& t, const QString& id, const QString& project, const QString& urgency, const QString& status,
            const QString& ts, const QString& answeredAt = QStringLiteral("NULL"))
{
    t.engineExec(QStringLiteral("INSERT INTO ask(id, project_id, tab_id, ts, question, urgency, status, answered_at) "
                                "VALUES('%1', %2, NULL, '%3', 'q', '%4', '%5', %6);")
                     .arg(id, project, ts, urgency, status, answeredAt));
}
} // namespace

class TestOpsQueries final : public QObject
{
    Q_OBJECT

private slots:
    void tabLivenessFollowsTheHeartbeatAge_data()
    {
        QTest::addColumn<QString>("heartbeat");
        QTest::addColumn<QString>("interval"); // SQL literal
        QTest::addColumn<qint64>("staleSec"); // -1: no age
        QTest::addColumn<bool>("live");

        QTest::newRow("no heartbeat") << ""
                                      << "600" << qint64(-1) << false;
        QTest::newRow("not a time") << "an hour ago"
                                    << "600" << qint64(-1) << false;
        QTest::newRow("date only") << "2026-01-31"
                                   << "600" << qint64(-1) << false;
        QTest::newRow("no zone") << "2026-01-31T08:45:00"
                                 << "600" << qint64(-1) << false;
        QTest::newRow("twice the interval") << "2026-01-31T08:45:00Z"
                                            << "600" << qint64(1200) << true;
        QTest::newRow("a second past it") << "2026-01-31T08:44:59Z"
                                          << "600" << qint64(1201) << false;
        QTest::newRow("fraction, truncated") << "2026-01-31T08:45:00.250Z"
                                             << "600" << qint64(1199) << true;
        QTest::newRow("offset") << "2026-01-31T09:45:00+01:00"
                                << "600" << qint64(1200) << true;
        QTest::newRow("missing interval is 600") << "2026-01-31T08:45:00Z"
                                                 << "NULL" << qint64(1200) << true;
        QTest::newRow("short interval counts 30") << "2026-01-31T09:04:00Z"
                                                  << "10" << qint64(60) << true;
        QTest::newRow("short interval, 61 s") << "2026-01-31T09:03:59Z"
                                              << "10" << qint64(61) << false;
        QTest::newRow("zero interval, 61 s") << "2026-01-31T09:03:59Z"
                                             << "0" << qint64(61) << false;
        QTest::newRow("future heartbeat") << "2026-01-31T09:05:05Z"
                                          << "600" << qint64(0) << true;
    }

    void tabLivenessFollowsTheHeartbeatAge()
    {
        QFETCH(QString, heartbeat);
        QFETCH(QString, interval);
        QFETCH(qint64, staleSec);
        QFETCH(bool, live);
        TempDatabase t;
        setNow(t.db(), nowIso);
        t.engineExec(QStringLiteral("INSERT INTO tab(id, name, role, status, interval_sec, heartbeat_at, created_at) "
                                    "VALUES('tab:1', 'one', 'dev', 'running', %1, NULLIF('%2',''), '1');")
                         .arg(interval, heartbeat));

        const QList<OpsTabRow> tabs = OpsQueries(t.db()).fetchOpsTabs(std::nullopt);
        QCOMPARE(tabs.size(), 1);
        QCOMPARE(tabs.first().staleSec, staleSec < 0 ? std::nullopt : std::optional<qint64>(staleSec));
        QCOMPARE(tabs.first().isLive, live);
        QCOMPARE(tabs.first().heartbeatAt, heartbeat);
    }

    void projectListCountsTabsAsksAndTheNewestUpdate()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        setNow(db, nowIso);
        addProject(t, QStringLiteral("pj:a"), QStringLiteral("a"), QStringLiteral("3"),
                   QStringLiteral("2026-01-01T00:00:00Z"));
        addProject(t, QStringLiteral("pj:none"), QStringLiteral("none"), QStringLiteral("NULL"),
                   QStringLiteral("2026-01-02T00:00:00Z"));
        addProject(t, QStringLiteral("pj:urgent"), QStringLiteral("urgent"), QStringLiteral("1"),
                   QStringLiteral("2025-01-01T00:00:00Z"));
        addProject(t, QStringLiteral("pj:later"), QStringLiteral("later"), QStringLiteral("5"),
                   QStringLiteral("2026-01-30T00:00:00Z"));
        t.engineExec(QStringLiteral(
            "INSERT INTO tab(id, current_project_id, name, role, status, interval_sec, heartbeat_at, created_at) "
            "VALUES('t:live', 'pj:a', 'l', 'dev', 'running', 600, '2026-01-31T09:00:00Z', '1'),"
            "('t:down', 'pj:a', 'd', 'dev', 'running', 600, '2026-01-30T09:00:00Z', '2'),"
            "('t:never', 'pj:a', 'n', 'dev', 'idle', 600, NULL, '3'),"
            "('t:loose', NULL, 'x', 'dev', 'running', 600, '2026-01-31T09:00:00Z', '4'),"
            "('t:gone', 'pj:deleted', 'g', 'dev', 'running', 600, '2026-01-31T09:00:00Z', '5');"));
        addAsk(t, QStringLiteral("ask:1"), QStringLiteral("'pj:a'"), QStringLiteral("high"), QStringLiteral("open"),
               QStringLiteral("2026-01-01T00:00:00Z"));
        addAsk(t, QStringLiteral("ask:2"), QStringLiteral("'pj:a'"), QStringLiteral("low"), QStringLiteral("open"),
               QStringLiteral("2026-01-02T00:00:00Z"));
        addAsk(t, QStringLiteral("ask:3"), QStringLiteral("'pj:a'"), QStringLiteral("low"), QStringLiteral("answered"),
               QStringLiteral("2026-01-03T00:00:00Z"));
        t.engineExec(QStringLiteral("INSERT INTO \"update\"(id, project_id, tab_id, ts, kind, body) VALUES"
                                    "('u:old', 'pj:a', 't:live', '2026-01-30T00:00:00Z', 'note', 'older'),"
                                    "('u:new', 'pj:a', NULL, '2026-01-31T00:00:00Z', 'done', 'newer'),"
                                    "('u:other', 'pj:urgent', NULL, '2026-01-29T00:00:00Z', 'note', 'x');"));

        const QList<OpsProjectRow> projects = OpsQueries(db).fetchOpsProjects();
        // Lowest priority number first, a missing priority counting as 3; equal priorities newest first.
        QCOMPARE(ids(projects), (QStringList { "pj:urgent", "pj:none", "pj:a", "pj:later" }));
        const OpsProjectRow& a = projects.at(2);
        QCOMPARE(a.liveTabs, 1);
        QCOMPARE(a.downTabs, 2);
        QCOMPARE(a.openAsks, 2);
        QCOMPARE(a.latestKind, QStringLiteral("done"));
        QCOMPARE(a.latestBody, QStringLiteral("newer"));
        QCOMPARE(a.latestAt, QStringLiteral("2026-01-31T00:00:00Z"));
        const OpsProjectRow& none = projects.at(1);
        QCOMPARE(none.priority, 3);
        QCOMPARE(none.goal, QString());
        QCOMPARE(none.repoPath, QString());
        QCOMPARE(none.liveTabs + none.downTabs + none.openAsks, 0);
        QCOMPARE(none.latestKind + none.latestBody + none.latestAt, QString());

        // A tab without a project, or whose project is gone, has no slug and counts for no listed project.
        const QList<OpsTabRow> tabs = OpsQueries(db).fetchOpsTabs(std::nullopt);
        QCOMPARE(ids(tabs), (QStringList { "t:gone", "t:loose", "t:never", "t:down", "t:live" }));
        QCOMPARE(tabs.at(0).projectId, QStringLiteral("pj:deleted"));
        QCOMPARE(tabs.at(0).projectSlug, QString());
        QCOMPARE(tabs.at(1).projectId, QString());
        QCOMPARE(tabs.at(4).projectSlug, QStringLiteral("a"));
        QCOMPARE(ids(OpsQueries(db).fetchOpsTabs(QStringLiteral("pj:a"))),
                 (QStringList { "t:never", "t:down", "t:live" }));
    }

    // Known times newest first, however far off; then what is no time at all, instead of first by its letters.
    void rowsOfUnreadableTimeListAfterTheDated()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        const QList<std::pair<QString, QString>> times = { { u"text"_s, u"not a date"_s },
                                                           { u"empty"_s, QString() },
                                                           { u"past"_s, u"0001-01-01T00:00:00Z"_s },
                                                           { u"now"_s, u"2026-01-02T00:00:00Z"_s },
                                                           { u"future"_s, u"9999-12-31T23:59:59Z"_s } };
        for (const auto& [name, time] : times) {
            addProject(t, u"pj:"_s + name, name, u"2"_s, time);
            addAsk(t, u"ask:"_s + name, u"'pj:"_s + name + u"'"_s, u"high"_s, u"open"_s, time);
            t.engineExec(
                u"INSERT INTO \"update\"(id, project_id, ts, kind, body) VALUES('u:%1', 'pj:%1', '%2', 'note', "
                "'b');"_s.arg(name, time));
        }
        addProject(t, u"pj:later"_s, u"later"_s, u"3"_s, u"2026-01-03T00:00:00Z"_s);
        t.engineExec(u"UPDATE project SET updated_at=NULL WHERE id='pj:empty';"_s);
        t.engineExec(u"UPDATE ask SET ts=NULL WHERE id='ask:empty';"_s);
        t.engineExec(u"UPDATE \"update\" SET ts=NULL WHERE id='u:empty';"_s);

        const QStringList order = { u"future"_s, u"now"_s, u"past"_s, u"text"_s, u"empty"_s };
        const auto prefixed = [&](const QString& prefix) {
            QStringList list;
            for (const QString& name : order)
                list << prefix + name;
            return list;
        };
        QCOMPARE(ids(OpsQueries(db).fetchOpsProjects()), prefixed(u"pj:"_s) << u"pj:later"_s);
        QCOMPARE(ids(OpsQueries(db).fetchOpsAsks(std::nullopt, true, 10)), prefixed(u"ask:"_s));
        QCOMPARE(ids(OpsQueries(db).fetchOpsUpdates(std::nullopt, 10)), prefixed(u"u:"_s));
    }

    void updatesListTheNewestOfKnownProjects()
    {
        TempDatabase t;
        addProject(t, QStringLiteral("pj:a"), QStringLiteral("a"), QStringLiteral("1"), nowIso);
        addProject(t, QStringLiteral("pj:b"), QStringLiteral("b"), QStringLiteral("1"), nowIso);
        t.engineExec(QStringLiteral("INSERT INTO \"update\"(id, project_id, tab_id, ts, kind, body) VALUES"
                                    "('u:1', 'pj:a', 't:1', '2026-01-01T00:00:00Z', 'note', 'one'),"
                                    "('u:2', 'pj:b', NULL, '2026-01-02T00:00:00Z', 'note', 'two'),"
                                    "('u:3', 'pj:a', NULL, '2026-01-03T00:00:00Z', 'note', 'three'),"
                                    "('u:orphan', 'pj:gone', NULL, '2026-01-09T00:00:00Z', 'note', 'lost');"));

        QCOMPARE(ids(OpsQueries(t.db()).fetchOpsUpdates(std::nullopt, 60)), (QStringList { "u:3", "u:2", "u:1" }));
        QCOMPARE(ids(OpsQueries(t.db()).fetchOpsUpdates(std::nullopt, 2)), (QStringList { "u:3", "u:2" }));
        const QList<OpsUpdateRow> ofA = OpsQueries(t.db()).fetchOpsUpdates(QStringLiteral("pj:a"), 60);
        QCOMPARE(ofA,
                 (QList<OpsUpdateRow> {
                     { "u:3", "a", "", "2026-01-03T00:00:00Z", "note", "three" },
                     { "u:1", "a", "t:1", "2026-01-01T00:00:00Z", "note", "one" },
                 }));
    }

    void readersAndWritersAreQuietWithoutTheirTables_data()
    {
        QTest::addColumn<QString>("dropped");
        QTest::newRow("ask") << "ask";
        QTest::newRow("project") << "project";
        QTest::newRow("tab") << "tab";
        QTest::newRow("update") << "\"update\"";
        QTest::newRow("message") << "message";
    }

    void readersAndWritersAreQuietWithoutTheirTables()
    {
        QFETCH(QString, dropped);
        TempDatabase t;
        LocalDB& db = t.db();
        addProject(t, QStringLiteral("pj:a"), QStringLiteral("a"), QStringLiteral("1"), nowIso);
        t.engineExec(QStringLiteral("INSERT INTO tab(id, current_project_id, name, role, status, created_at) "
                                    "VALUES('t:1', 'pj:a', 'n', 'dev', 'running', '1');"));
        t.engineExec(QStringLiteral("INSERT INTO \"update\"(id, project_id, ts, kind, body) "
                                    "VALUES('u:1', 'pj:a', '1', 'note', 'x');"));
        addAsk(t, QStringLiteral("ask:1"), QStringLiteral("'pj:a'"), QStringLiteral("high"), QStringLiteral("open"),
               nowIso);
        t.engineExec(QStringLiteral("DROP TABLE ") + dropped + QStringLiteral(";"));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

        // Each reader needs every table its statement names; the tab list needs its project join too.
        QVERIFY(OpsQueries(db).fetchOpsProjects().isEmpty() == (dropped != QStringLiteral("message")));
        QCOMPARE(OpsQueries(db).fetchOpsTabs(std::nullopt).isEmpty(), dropped == "tab" || dropped == "project");
        QCOMPARE(OpsQueries(db).fetchOpsUpdates(std::nullopt, 10).isEmpty(),
                 dropped == "\"update\"" || dropped == "project");
        QCOMPARE(OpsQueries(db).fetchOpsAsks(std::nullopt, true, 10).isEmpty(),
                 dropped == "ask" || dropped == "project");
        if (dropped == QStringLiteral("ask")) {
            QCOMPARE(OpsQueries(db)
                         .createOpsAsk(QStringLiteral("pj:a"), std::nullopt, QString(), QStringLiteral("q"),
                                       QStringLiteral("low"))
                         .error(),
                     QStringLiteral("Saving the ask failed: the ask table is missing"));
            QCOMPARE(
                OpsQueries(db).answerOpsAsk(QStringLiteral("ask:1"), QStringLiteral("a"), QStringLiteral("me")).error(),
                QStringLiteral("Saving the answer failed: the ask table is missing"));
        }
        if (dropped == QStringLiteral("message"))
            QCOMPARE(OpsQueries(db)
                         .createOpsOrder(QStringLiteral("pj:a"), std::nullopt, QStringLiteral("go"), std::nullopt)
                         .error(),
                     QStringLiteral("Saving the order failed: the message table is missing"));
        if (dropped == QStringLiteral("project")) {
            QCOMPARE(
                OpsQueries(db)
                    .upsertOpsProject(std::nullopt, QStringLiteral("a"), QStringLiteral("A"), {}, {}, 1, {}, {}, {}, {})
                    .error(),
                QStringLiteral("Saving the project failed: the project table is missing"));
        }
    }

    void upsertCreatesThenEditsTheProjectAndItsSummary()
    {
        TemporaryHome home;
        TempDatabase t;
        LocalDB& db = t.db();
        setNow(db, nowIso);

        const Result<QString> created = OpsQueries(db).upsertOpsProject(
            std::nullopt, QStringLiteral(" site \n"), QStringLiteral("\tWeb site "), QString(),
            QStringLiteral("active"), 2, QString(), QString(), QString(), QString());
        QVERIFY(created.ok());
        QVERIFY(created->startsWith(QStringLiteral("pj:")));
        QVERIFY(uuidTail.match(created->mid(3)).hasMatch());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT slug || '|' || name || '|' || control_dir || '|' || "
                                               "created_at || '|' || updated_at FROM project;")),
                 QStringLiteral("site|Web site||2026-01-31T09:05:00Z|2026-01-31T09:05:00Z"));
        // The row alone: the summary follows once the caller has committed.
        QVERIFY(home.mirrorFiles().isEmpty());
        OpsQueries(db).writeOpsProjectMirror(*created);
        const QString file = home.file(QStringLiteral("qorv/state/projects/site/PROJECT.md"));
        QCOMPARE(readFile(file),
                 QStringLiteral("# Web site (site)\n\n- **Goal:** (set me)\n- **Status:** active\n"
                                "- **Category:** -\n- **Exec host:** \n- **Repo:** -\n\n## Log\n"));

        // Agents append below the log heading; a later edit keeps that and only that.
        writeFile(file, readFile(file) + QStringLiteral("\n2026-01-31 started\n\n"));
        setNow(db, QStringLiteral("2026-02-01T10:00:00Z"));
        const Result<QString> edited = OpsQueries(db).upsertOpsProject(
            QStringLiteral("pj:brand-new"), QStringLiteral("site"), QStringLiteral("Site"), QStringLiteral("Ship"),
            QStringLiteral("paused"), 1, QStringLiteral("web"), QString(), QStringLiteral("/src/site"),
            QStringLiteral("mini"));
        QVERIFY(edited == *created); // an existing slug wins over a new id
        OpsQueries(db).writeOpsProjectMirror(*edited);
        QCOMPARE(count(db, QStringLiteral("project")), 1);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT name || '|' || goal || '|' || priority || '|' || category || "
                                               "'|' || created_at || '|' || updated_at FROM project;")),
                 QStringLiteral("Site|Ship|1|web|2026-01-31T09:05:00Z|2026-02-01T10:00:00Z"));
        QCOMPARE(readFile(file),
                 QStringLiteral("# Site (site)\n\n- **Goal:** Ship\n- **Status:** paused\n"
                                "- **Category:** web\n- **Exec host:** mini\n- **Repo:** /src/site\n\n## Log\n"
                                "2026-01-31 started"));

        // By id, the slug itself can change; the explicit control folder is stored as given and "~" expanded.
        const Result<QString> renamed
            = OpsQueries(db).upsertOpsProject(*created, QStringLiteral("site2"), QStringLiteral("Site"), {}, {}, 1, {},
                                              QStringLiteral("~/control/site"), {}, {});
        QVERIFY(renamed == *created);
        OpsQueries(db).writeOpsProjectMirror(*renamed);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT slug || '|' || control_dir FROM project;")),
                 QStringLiteral("site2|~/control/site"));
        QVERIFY(readFile(home.file(QStringLiteral("control/site/PROJECT.md")))
                    .startsWith(QStringLiteral("# Site (site2)\n")));

        // A given id that no project has, with a new slug, creates the project under that id.
        QVERIFY(OpsQueries(db).upsertOpsProject(QStringLiteral("pj:mine"), QStringLiteral("other"),
                                                QStringLiteral("Other"), {}, {}, 3, {}, {}, {}, {})
                == QStringLiteral("pj:mine"));
    }

    void summaryKeepsTheTextBelowTheFirstLogHeading_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("log");
        QTest::newRow("entry after an empty line") << "# X\n## Log\n\n- entry\n"
                                                   << "- entry";
        QTest::newRow("no heading") << "# Old\nnotes that go\n"
                                    << "";
        QTest::newRow("heading case matters") << "## log\n- entry\n"
                                              << "";
        QTest::newRow("first heading wins") << "## Log\r\na\n## Log\nb\n"
                                            << "a\n## Log\nb";
        QTest::newRow("blanks kept") << "## Log\n  indented  \n"
                                     << "  indented  ";
    }

    void summaryKeepsTheTextBelowTheFirstLogHeading()
    {
        QFETCH(QString, old);
        QFETCH(QString, log);
        TemporaryHome home;
        TempDatabase t;
        const QString file = home.file(QStringLiteral("qorv/state/projects/p/PROJECT.md"));
        writeFile(file, old);
        const Result<QString> saved = OpsQueries(t.db()).upsertOpsProject(
            std::nullopt, QStringLiteral("p"), QStringLiteral("P"), {}, {}, 3, {}, {}, {}, {});
        QVERIFY(saved.ok());
        OpsQueries(t.db()).writeOpsProjectMirror(*saved);
        QCOMPARE(readFile(file).section(QStringLiteral("## Log\n"), 1), log);
    }

    void blankSlugOrNameWritesNothing_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("name");
        QTest::newRow("blank slug") << " \t\n"
                                    << "Name";
        QTest::newRow("blank name") << "slug"
                                    << "\u3000\r\n";
    }

    void blankSlugOrNameWritesNothing()
    {
        QFETCH(QString, slug);
        QFETCH(QString, name);
        TemporaryHome home;
        TempDatabase t;
        QCOMPARE(OpsQueries(t.db()).upsertOpsProject(std::nullopt, slug, name, {}, {}, 3, {}, {}, {}, {}).error(),
                 QStringLiteral("Saving the project failed: the slug or the name is blank"));
        QCOMPARE(count(t.db(), QStringLiteral("project")), 0);
        QVERIFY(home.mirrorFiles().isEmpty());
    }

    void slugThatLeavesTheProjectsFolderGetsNoSummary_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("mirror"); // empty: none written
        QTest::newRow("parent") << ".."
                                << "";
        QTest::newRow("climbs out") << "../../escaped"
                                    << "";
        QTest::newRow("nested") << "a/b"
                                << "";
        QTest::newRow("dot") << "."
                             << "";
        QTest::newRow("dots inside a name") << "a..b"
                                            << "qorv/state/projects/a..b/PROJECT.md";
    }

    void slugThatLeavesTheProjectsFolderGetsNoSummary()
    {
        QFETCH(QString, slug);
        QFETCH(QString, mirror);
        TemporaryHome home;
        TempDatabase t;
        if (mirror.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^LocalDB project mirror error:")));
        // The row is the user's edit and is kept; only the folder derived from the slug is refused.
        const Result<QString> saved
            = OpsQueries(t.db()).upsertOpsProject(std::nullopt, slug, QStringLiteral("P"), {}, {}, 3, {}, {}, {}, {});
        QVERIFY(saved.ok());
        OpsQueries(t.db()).writeOpsProjectMirror(*saved);
        QCOMPARE(count(t.db(), QStringLiteral("project")), 1);
        QCOMPARE(home.mirrorFiles(), mirror.isEmpty() ? QStringList() : QStringList { mirror });
    }

    void failedRowWriteGivesNoIdAndNoSummary()
    {
        TemporaryHome home;
        TempDatabase t;
        t.engineExec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON project BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^LocalDB.run step failed")));
        QCOMPARE(
            OpsQueries(t.db())
                .upsertOpsProject(std::nullopt, QStringLiteral("p"), QStringLiteral("P"), {}, {}, 3, {}, {}, {}, {})
                .error(),
            QStringLiteral("Saving the project failed: refused"));
        QVERIFY(home.mirrorFiles().isEmpty());
    }

    void createdAskIsStoredOpenAndTouchesItsProject()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addProject(t, QStringLiteral("pj:a"), QStringLiteral("alpha"), QStringLiteral("1"),
                   QStringLiteral("2025-01-01T00:00:00Z"));
        setNow(db, nowIso);

        // An empty project id falls back to the slug, trimmed; an empty tab id is stored as NULL.
        const Result<OpsAskRow> ask
            = OpsQueries(db).createOpsAsk(QString(), QString(), QStringLiteral("  alpha\n"),
                                          QStringLiteral(" Deploy? \n"), QStringLiteral("whenever"));
        QVERIFY(ask.ok());
        QVERIFY(ask->id.startsWith(QStringLiteral("ask:swift:")));
        QVERIFY(uuidTail.match(ask->id.mid(10)).hasMatch());
        QCOMPARE(*ask, (OpsAskRow { ask->id, "pj:a", "alpha", "", nowIso, "Deploy?", "whenever", "open", "", "", "" }));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT updated_at FROM project;")), nowIso);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT tab_id IS NULL FROM ask;")), QStringLiteral("1"));

        // A slug no project has leaves the ask without project, and no project is touched.
        setNow(db, QStringLiteral("2026-02-01T00:00:00Z"));
        const Result<OpsAskRow> loose
            = OpsQueries(db).createOpsAsk(std::nullopt, QStringLiteral("tab:7"), QStringLiteral("nobody"),
                                          QStringLiteral("Why?"), QStringLiteral("high"));
        QVERIFY(loose.ok());
        QCOMPARE(loose->projectId, QString());
        QCOMPARE(loose->projectSlug, QString());
        QCOMPARE(loose->tabId, QStringLiteral("tab:7"));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT updated_at FROM project;")), nowIso);

        QVERIFY(
            !OpsQueries(db)
                 .createOpsAsk(std::nullopt, std::nullopt, QString(), QStringLiteral(" \n\t"), QStringLiteral("low"))
                 .ok());
        QCOMPARE(count(db, QStringLiteral("ask")), 2);
    }

    void createdAskComesBackBehindManyOpenAsks()
    {
        TempDatabase t;
        QString values;
        for (int i = 0; i < 201; ++i)
            values += QStringLiteral("%1('ask:%2', NULL, '2026-01-01T00:00:00Z', 'q', 'high', 'open')")
                          .arg(i ? QStringLiteral(",") : QString())
                          .arg(i);
        t.engineExec(QStringLiteral("INSERT INTO ask(id, project_id, ts, question, urgency, status) VALUES ") + values
                     + QStringLiteral(";"));
        const Result<OpsAskRow> ask = OpsQueries(t.db()).createOpsAsk(std::nullopt, std::nullopt, QString(),
                                                                      QStringLiteral("Later?"), QStringLiteral("low"));
        QVERIFY(ask.ok());
        QCOMPARE(ask->question, QStringLiteral("Later?"));
        const Result<OpsAskRow> answered
            = OpsQueries(t.db()).answerOpsAsk(ask->id, QStringLiteral("Yes"), QStringLiteral("remy"));
        QVERIFY(answered.ok());
        QCOMPARE(answered->status, QStringLiteral("answered"));
    }

    void askListPutsOpenFirstByUrgencyThenNewest_data()
    {
        QTest::addColumn<bool>("includeAnswered");
        QTest::addColumn<QString>("projectId"); // empty: every project
        QTest::addColumn<QString>("projectSlug"); // given: the asks of that project's slug and of no project
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("open only") << false << ""
                                   << "" << QStringList { "high", "normal", "odd", "low-old" };
        QTest::newRow("with answered") << true << ""
                                       << "" << QStringList { "high",          "normal",       "odd",         "low-old",
                                                              "answered-high", "answered-new", "answered-old" };
        QTest::newRow("one project") << true << "pj:b"
                                     << "" << QStringList { "odd", "answered-new" };
        QTest::newRow("one project, open only") << false << "pj:b"
                                                << "" << QStringList { "odd" };
        QTest::newRow("a project's slug") << true << ""
                                          << "b" << QStringList { "normal", "odd", "answered-new" };
        QTest::newRow("a slug no project has") << true << ""
                                               << "none" << QStringList { "normal" };
    }

    void askListPutsOpenFirstByUrgencyThenNewest()
    {
        QFETCH(bool, includeAnswered);
        QFETCH(QString, projectId);
        QFETCH(QString, projectSlug);
        QFETCH(QStringList, expected);
        TempDatabase t;
        addProject(t, QStringLiteral("pj:a"), QStringLiteral("a"), QStringLiteral("1"), nowIso);
        addProject(t, QStringLiteral("pj:b"), QStringLiteral("b"), QStringLiteral("1"), nowIso);
        addAsk(t, QStringLiteral("low-old"), QStringLiteral("'pj:a'"), QStringLiteral("low"), QStringLiteral("open"),
               QStringLiteral("2026-01-01T00:00:00Z"));
        addAsk(t, QStringLiteral("odd"), QStringLiteral("'pj:b'"), QStringLiteral("someday"), QStringLiteral("open"),
               QStringLiteral("2026-01-05T00:00:00Z"));
        addAsk(t, QStringLiteral("normal"), QStringLiteral("NULL"), QStringLiteral("normal"), QStringLiteral("open"),
               QStringLiteral("2026-01-02T00:00:00Z"));
        addAsk(t, QStringLiteral("high"), QStringLiteral("'pj:a'"), QStringLiteral("high"), QStringLiteral("open"),
               QStringLiteral("2026-01-01T00:00:00Z"));
        // Answered asks come after every open one, whatever their time; among them by urgency, then by the time
        // of the answer (the ask's own time when there is none).
        addAsk(t, QStringLiteral("answered-high"), QStringLiteral("'pj:a'"), QStringLiteral("high"),
               QStringLiteral("answered"), QStringLiteral("2026-01-09T00:00:00Z"),
               QStringLiteral("'2026-01-09T00:00:00Z'"));
        addAsk(t, QStringLiteral("answered-new"), QStringLiteral("'pj:b'"), QStringLiteral("low"),
               QStringLiteral("answered"), QStringLiteral("2026-01-01T00:00:00Z"),
               QStringLiteral("'2026-01-10T00:00:00Z'"));
        addAsk(t, QStringLiteral("answered-old"), QStringLiteral("'pj:a'"), QStringLiteral("low"),
               QStringLiteral("answered"), QStringLiteral("2026-01-09T12:00:00Z"));

        const std::optional<QString> project = projectId.isEmpty() ? std::nullopt : std::optional<QString>(projectId);
        const auto read = [&](int limit) {
            return projectSlug.isEmpty() ? OpsQueries(t.db()).fetchOpsAsks(project, includeAnswered, limit)
                                         : OpsQueries(t.db()).fetchOpsAsksOfProject(projectSlug, limit);
        };
        QCOMPARE(ids(read(50)), expected);
        QCOMPARE(ids(read(1)), expected.mid(0, 1));
        // A project's list holds what its count counts.
        if (!projectSlug.isEmpty())
            QCOMPARE(OpsQueries(t.db()).countOpsAsksOfProject(projectSlug).asks, int(expected.size()));
    }

    void answeringAnAskStoresTheTrimmedAnswer()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addProject(t, QStringLiteral("pj:a"), QStringLiteral("a"), QStringLiteral("1"),
                   QStringLiteral("2025-01-01T00:00:00Z"));
        addAsk(t, QStringLiteral("ask:1"), QStringLiteral("'pj:a'"), QStringLiteral("high"), QStringLiteral("open"),
               QStringLiteral("2026-01-01T00:00:00Z"));
        setNow(db, nowIso);

        QCOMPARE(
            OpsQueries(db).answerOpsAsk(QStringLiteral("ask:1"), QStringLiteral(" \n"), QStringLiteral("remy")).error(),
            QStringLiteral("Saving the answer failed: the answer is blank"));
        QCOMPARE(OpsQueries(db)
                     .answerOpsAsk(QStringLiteral("ask:none"), QStringLiteral("yes"), QStringLiteral("remy"))
                     .error(),
                 QStringLiteral("Saving the answer failed: the ask is no longer stored"));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT status FROM ask;")), QStringLiteral("open"));
        QCOMPARE(count(db, QStringLiteral("ask")), 1);

        const Result<OpsAskRow> answered = OpsQueries(db).answerOpsAsk(
            QStringLiteral(" ask:1\n"), QStringLiteral("  Ship it \n"), QStringLiteral(" Remy "));
        QVERIFY(answered.ok());
        QCOMPARE(*answered,
                 (OpsAskRow { "ask:1", "pj:a", "a", "", "2026-01-01T00:00:00Z", "q", "high", "answered", "Ship it",
                              " Remy ", nowIso }));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT updated_at FROM project;")), nowIso);

        // A second answer replaces the first.
        QCOMPARE(
            OpsQueries(db).answerOpsAsk(QStringLiteral("ask:1"), QStringLiteral("Wait"), QStringLiteral("Kim"))->answer,
            QStringLiteral("Wait"));
    }

    void ordersAreQueuedPendingWithEmptyIdsAsNull()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addProject(t, QStringLiteral("pj:a"), QStringLiteral("a"), QStringLiteral("1"),
                   QStringLiteral("2025-01-01T00:00:00Z"));
        setNow(db, nowIso);

        const Result<QString> loose
            = OpsQueries(db).createOpsOrder(std::nullopt, QString(), QStringLiteral(" go \n"), std::nullopt);
        QVERIFY(loose.ok());
        QVERIFY(loose->startsWith(QStringLiteral("msg:swift:")));
        QVERIFY(uuidTail.match(loose->mid(10)).hasMatch());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT (from_tab_id IS NULL) || (to_tab_id IS NULL) || "
                                               "(project_id IS NULL) || '|' || body || '|' || status || '|' || ts "
                                               "FROM message;")),
                 QString(QStringLiteral("111|go|pending|") + nowIso));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT updated_at FROM project;")),
                 QStringLiteral("2025-01-01T00:00:00Z"));

        const Result<QString> order = OpsQueries(db).createOpsOrder(QStringLiteral("pj:a"), QStringLiteral("tab:2"),
                                                                    QStringLiteral("deploy"), QStringLiteral("tab:1"));
        QVERIFY(order.ok());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT from_tab_id || to_tab_id || project_id FROM message WHERE "
                                               "id='%1';")
                                    .arg(*order)),
                 QStringLiteral("tab:1tab:2pj:a"));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT updated_at FROM project;")), nowIso);

        QCOMPARE(OpsQueries(db)
                     .createOpsOrder(QStringLiteral("pj:a"), std::nullopt, QStringLiteral("\t\n "), std::nullopt)
                     .error(),
                 QStringLiteral("Saving the order failed: the message is blank"));
        QCOMPARE(count(db, QStringLiteral("message")), 2);
    }
};

PAVONET_TEST_CLASS(TestOpsQueries)
} // namespace TestOpsQueriesFile
#include "TestOpsQueries.moc"
