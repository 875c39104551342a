#include "dev/workspace/DevSelections.h"

#include "TestRegistry.h"
#include "dev/DevWorkspaceFixture.h"
#include "terminal/JexTerminalSession.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace TestDevSelectionsFixtures {
OpsProjectRow project(const QString& id, const QString& slug, const QString& name = {})
{
    OpsProjectRow row;
    row.id = id;
    row.slug = slug;
    row.name = name.isEmpty() ? slug : name;
    row.execHost = u"mac"_s;
    return row;
}

QStringList ids(const QList<OpsProjectRow>& projects)
{
    QStringList list;
    for (const OpsProjectRow& p : projects)
        list << p.id;
    return list;
}

WorkItemRecord item(const QString& id, const QString& kind, const QString& status,
                    const QString& priority = u"normal"_s, const QString& summary = {}, const QString& source = {})
{
    WorkItemRecord record;
    record.id = id;
    record.kind = kind;
    record.status = status;
    record.priority = priority;
    record.summary = summary;
    record.source = source;
    return record;
}

QStringList itemIds(const QList<WorkItemRecord>& items)
{
    QStringList list;
    for (const WorkItemRecord& i : items)
        list << i.id;
    return list;
}

// Sessions that never start a shell: nothing here asks for their terminal.
struct Sessions
{
    QObject owner;
    JexTerminalSession* add(DevWorkspaceState& state, const QString& title, const std::optional<QString>& projectId)
    {
        auto* session = new JexTerminalSession(title, projectId, u"slug"_s, QDir::homePath(), std::nullopt, &owner);
        state.localSessions << session;
        return session;
    }
};
} // namespace TestDevSelectionsFixtures

using namespace TestDevSelectionsFixtures;

class TestDevSelections final : public QObject
{
    Q_OBJECT

private slots:
    void filtersApplyTokensScopeAndSearch_data()
    {
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        const auto all = int(TerminalWorkspaceScope::All);
        QTest::newRow("no narrowing") << QStringList() << all << QString()
                                      << QStringList { u"a"_s, u"b"_s, u"c"_s, u"d"_s };
        QTest::newRow("token matches one")
            << QStringList { u"whatsapp"_s } << all << QString() << QStringList { u"b"_s };
        QTest::newRow("token matching nothing keeps all")
            << QStringList { u"nothing"_s } << all << QString() << QStringList { u"a"_s, u"b"_s, u"c"_s, u"d"_s };
        QTest::newRow("upper-case token matches nothing")
            << QStringList { u"WhatsApp"_s } << all << QString() << QStringList { u"a"_s, u"b"_s, u"c"_s, u"d"_s };
        QTest::newRow("token found in the host")
            << QStringList { u"box-7"_s } << all << QString() << QStringList { u"d"_s };
        QTest::newRow("local is exactly mac")
            << QStringList() << int(TerminalWorkspaceScope::Local) << QString() << QStringList { u"a"_s, u"b"_s };
        QTest::newRow("remote takes Mac and empty")
            << QStringList() << int(TerminalWorkspaceScope::Remote) << QString() << QStringList { u"c"_s, u"d"_s };
        QTest::newRow("asks") << QStringList() << int(TerminalWorkspaceScope::Asks) << QString()
                              << QStringList { u"c"_s };
        QTest::newRow("search trimmed, any case") << QStringList() << all << u"  BILLING "_s << QStringList { u"a"_s };
        QTest::newRow("search reads the goal") << QStringList() << all << u"ship it"_s << QStringList { u"c"_s };
        QTest::newRow("search skips control folder and host") << QStringList() << all << u"box-7"_s << QStringList();
        QTest::newRow("search keeps inner spaces")
            << QStringList() << all << u"billing portal"_s << QStringList { u"a"_s };
    }

    void filtersApplyTokensScopeAndSearch()
    {
        QFETCH(QStringList, tokens);
        QFETCH(int, scope);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        DevWorkspaceState state;
        state.projects
            = { project(u"a"_s, u"billing"_s, u"Billing Portal"_s), project(u"b"_s, u"wa-bridge"_s, u"WhatsApp"_s),
                project(u"c"_s, u"site"_s), project(u"d"_s, u"relay"_s) };
        state.projects[2].execHost = u"Mac"_s;
        state.projects[2].openAsks = 2;
        state.projects[2].goal = u"Ship it"_s;
        state.projects[3].execHost = QString();
        state.projects[3].controlDir = u"/srv/box-7"_s;
        state.scope = TerminalWorkspaceScope(scope);
        state.search = search;
        QCOMPARE(ids(DevSelections::filteredProjects(state, tokens)), expected);
    }

    void groupsFollowTheFixedOrder_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("group");
        QTest::newRow("stored group trimmed") << u"x"_s << u"X"_s << u"  GTM "_s << u"GTM"_s;
        QTest::newRow("unlisted group as stored") << u"x"_s << u"X"_s << u"gtm"_s << u"gtm"_s;
        QTest::newRow("slug with pe") << u"open-tool"_s << u"Tool"_s << QString() << u"Ventures"_s;
        QTest::newRow("name with prospect") << u"x"_s << u"Prospects"_s << QString() << u"Ventures"_s;
        QTest::newRow("qorv words in the slug") << u"outreach-bot"_s << u"Bot"_s << QString() << u"Qorv"_s;
        QTest::newRow("client code in the slug") << u"acm-site"_s << u"Site"_s << QString() << u"Clients"_s;
        QTest::newRow("client name in the name") << u"x"_s << u"Globex app"_s << QString() << u"Clients"_s;
        QTest::newRow("nothing") << u"x"_s << u"X"_s << u"   "_s << u"Other"_s;
    }

    void groupsFollowTheFixedOrder()
    {
        QFETCH(QString, slug);
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(QString, group);
        OpsProjectRow row = project(u"p"_s, slug, name);
        row.category = category;
        const DevClientMarkers markers { u"acm"_s, u"globex"_s, QString(), QString() };
        QCOMPARE(DevSelections::clientName(row, markers), group);
    }

    void groupOrderPutsUnlistedGroupsLastByCodePoint()
    {
        QList<OpsProjectRow> projects;
        for (const auto& [id, category] : { std::pair { u"1"_s, u"zeta"_s },
                                            { u"2"_s, u"Other"_s },
                                            { u"3"_s, u"Zeta"_s },
                                            { u"4"_s, u"Qorv"_s },
                                            { u"5"_s, u"Other"_s } }) {
            OpsProjectRow row = project(id, u"x"_s);
            row.category = category;
            projects << row;
        }
        const QList<DevProjectGroup> groups = DevSelections::groupedProjects(projects, {});
        QStringList names;
        for (const DevProjectGroup& group : groups)
            names << group.name;
        QCOMPARE(names, (QStringList { u"Qorv"_s, u"Other"_s, u"Zeta"_s, u"zeta"_s }));
        QCOMPARE(ids(groups.at(1).projects), (QStringList { u"2"_s, u"5"_s }));
    }

    void selectionFallsBackWithinTheSelectedProject()
    {
        DevWorkspaceState state;
        Sessions sessions;
        // No projects: nothing selected, every shell belongs to the list.
        JexTerminalSession* loose = sessions.add(state, u"loose"_s, std::nullopt);
        QVERIFY(!DevSelections::selectedProject(state));
        QCOMPARE(DevSelections::projectLocalSessions(state).size(), 1);
        QCOMPARE(DevSelections::selectedLocalSession(state), loose);

        state.projects = { project(u"a"_s, u"alpha"_s), project(u"b"_s, u"beta"_s) };
        state.selectedProjectId = u"gone"_s;
        QCOMPARE(DevSelections::selectedProject(state)->id, u"a"_s);
        // A shell of no listed project still runs: the Terminal tab lists it after the project's own, but it is not
        // the project's, so a project without shells shows none, and nothing is filed from it.
        JexTerminalSession* deleted = sessions.add(state, u"gone-1"_s, u"gone"_s);
        QVERIFY(DevSelections::projectLocalSessions(state).isEmpty());
        QCOMPARE(DevSelections::strayLocalSessions(state), (QList<JexTerminalSession*> { loose, deleted }));
        QVERIFY(!DevSelections::selectedLocalSession(state));
        state.selectedLocalSessionId = deleted->id();
        QCOMPARE(DevSelections::selectedLocalSession(state), deleted);
        QVERIFY(DevSelections::isStray(state, deleted));
        QVERIFY(!DevSelections::filingLocalSession(state));
        state.selectedLocalSessionId = loose->id();
        QCOMPARE(DevSelections::selectedLocalSession(state), loose);
        JexTerminalSession* otherProject = sessions.add(state, u"b-1"_s, u"b"_s);
        JexTerminalSession* older = sessions.add(state, u"a-1"_s, u"a"_s);
        JexTerminalSession* newest = sessions.add(state, u"a-2"_s, u"a"_s);
        state.localSessions.move(state.localSessions.size() - 1, 0); // the newest comes first
        QCOMPARE(DevSelections::projectLocalSessions(state), (QList<JexTerminalSession*> { newest, older }));
        QCOMPARE(DevSelections::listedLocalSessions(state),
                 (QList<JexTerminalSession*> { newest, older, loose, deleted }));
        QVERIFY(!DevSelections::isStray(state, otherProject));
        state.selectedLocalSessionId = otherProject->id();
        QCOMPARE(DevSelections::selectedLocalSession(state)->title(), u"a-2"_s);
        state.selectedLocalSessionId = older->id();
        QCOMPARE(DevSelections::selectedLocalSession(state), older);
        QCOMPARE(DevSelections::filingLocalSession(state), older);
        QCOMPARE(DevSelections::localSessionCount(state, u"a"_s), 2);

        state.tabs = { OpsTabRow(), OpsTabRow() };
        state.tabs[0].projectId = u"a"_s;
        state.tabs[0].isLive = true;
        state.tabs[1].projectId = u"b"_s;
        QCOMPARE(DevSelections::liveSessionCount(state), 1 + 5);
        QCOMPARE(DevSelections::selectedTabs(state).size(), 1);
        for (const auto& [slug, status] :
             { std::pair { u"alpha"_s, u"Open"_s }, { u"beta"_s, u"open"_s }, { u"alpha"_s, u"answered"_s } }) {
            OpsAskRow ask;
            ask.projectSlug = slug;
            ask.status = status;
            state.asks << ask;
        }
        QCOMPARE(DevSelections::selectedAsks(state).size(), 2);
        QCOMPARE(DevSelections::openAskCount(state), 2);
    }

    // As a refresh reads them, each list and figure in its own query: statuses and kinds compare exactly.
    void workItemFiltersCompareStatusesExactly()
    {
        DevWorkspaceFixture f;
        const DevWorkspaceState& state = f.refreshedWith(
            u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, summary, source, "
            u"updated_at) "
            "VALUES ('open', 'ctx:dev:app', 'dev', 'task', 'T', 'open', 'normal', '', 'Terminal capture', '2026-05'),"
            "('closed', 'ctx:dev:app', 'dev', 'bug', 'T', 'closed', 'normal', '', 'browser+terminal', '2026-04'),"
            "('done', 'ctx:dev:app', 'dev', 'bug', 'T', 'done', 'high', 'Unblocks the release', '', '2026-03'),"
            "('blocked', 'ctx:dev:app', 'dev', 'task', 'T', 'blocked', 'normal', '', '', '2026-02'),"
            "('Done', 'ctx:dev:app', 'dev', 'bug', 'T', 'Done', 'normal', '', '', '2026-01'),"
            "('Bug', 'ctx:dev:app', 'dev', 'Bug', 'T', 'open', 'low', '', '', '2026-01');"
            "INSERT INTO work_memory(id, context_id, module, kind, body, status, updated_at) VALUES"
            "('1', 'ctx:dev:app', 'dev', 'note', 'b', 'approved', '2026-01'),"
            "('2', 'ctx:dev:app', 'dev', 'note', 'b', 'rejected', '2026-01'),"
            "('3', 'ctx:dev:app', 'dev', 'note', 'b', 'Approved', '2026-01');"_s);
        QCOMPARE(itemIds(DevSelections::openDevWorkItems(state)),
                 (QStringList { u"open"_s, u"closed"_s, u"blocked"_s, u"Done"_s, u"Bug"_s }));
        QCOMPARE(DevSelections::openWorkCount(state), 5);
        QCOMPARE(itemIds(DevSelections::bugWorkItems(state)), (QStringList { u"closed"_s, u"Done"_s }));
        QCOMPARE(DevSelections::activeBugCount(state), 2);
        QCOMPARE(state.devCounts.blocked, 2);
        QCOMPARE(state.devCounts.terminal, 2);
        QCOMPARE(state.devCounts.browser, 1);
        QCOMPARE(DevSelections::approvedMemoryItems(state).size(), 1);
        QCOMPARE(DevSelections::proposedMemoryItems(state).size(), 2);
        QCOMPARE(DevSelections::proposedMemoryCount(state), 2);
    }

    void projectTitleFallsBackToTheFolderName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("repoPath");
        QTest::addColumn<QString>("controlDir");
        QTest::addColumn<QString>("title");
        QTest::newRow("name, trimmed") << u" Alpha \n"_s << u"/srv/a"_s << QString() << u"Alpha"_s;
        QTest::newRow("repository folder") << u"  "_s << u"/srv/repos/gamma/"_s << u"~/c"_s << u"gamma"_s;
        QTest::newRow("control folder, missing or not")
            << QString() << QString() << u"~/qorv/state/delta"_s << u"delta"_s;
        QTest::newRow("home is no folder name") << QString() << u"~"_s << u"/"_s << u"slug-e"_s;
        QTest::newRow("slug") << QString() << QString() << QString() << u"slug-e"_s;
    }

    void projectTitleFallsBackToTheFolderName()
    {
        QFETCH(QString, name);
        QFETCH(QString, repoPath);
        QFETCH(QString, controlDir);
        QFETCH(QString, title);
        OpsProjectRow row = project(u"e"_s, u"slug-e"_s);
        row.name = name;
        row.repoPath = repoPath;
        row.controlDir = controlDir;
        QCOMPARE(DevSelections::projectTitle(row), title);
    }

    void existingDirectoryExpandsAndChecks()
    {
        QTemporaryDir home(QDir::homePath() + u"/dev-selections-XXXXXX"_s);
        QVERIFY(home.isValid());
        const QString name = QFileInfo(home.path()).fileName();
        QFile file(home.filePath(u"file"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(DevSelections::existingDirectory(u"~/"_s + name + u" "_s), home.path());
        QCOMPARE(DevSelections::existingDirectory(u"~"_s), QDir::homePath());
        QVERIFY(!DevSelections::existingDirectory(home.filePath(u"file"_s)));
        QVERIFY(!DevSelections::existingDirectory(u"   "_s));
        QVERIFY(!DevSelections::existingDirectory(std::nullopt));

        OpsProjectRow row = project(u"p"_s, u"p"_s);
        row.repoPath = home.filePath(u"missing"_s);
        row.controlDir = u"~/"_s + name;
        QCOMPARE(DevSelections::shellDirectory(&row), home.path());
        row.controlDir = home.filePath(u"file"_s);
        QCOMPARE(DevSelections::shellDirectory(&row), DevSelections::defaultTerminalDirectory());
    }
};

PAVONET_TEST_CLASS(TestDevSelections)
#include "TestDevSelections.moc"
