#include "dev/workspace/DevWorkspaceController.h"

#include "TestRegistry.h"
#include "dev/tabs/DevTasksTab.h"
#include "dev/tabs/DevTeamTab.h"
#include "doubles/TempDatabase.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/TerminalSessionStore.h"
#include "web/BrowserOpener.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace TestDevWorkspaceControllerFixtures {
class RecordingOpener final : public BrowserOpener
{
public:
    bool open(const QUrl& url) override
    {
        opened << url.toLocalFile();
        return true;
    }
    QStringList opened;
};

OpsProjectRow project(const QString& id)
{
    OpsProjectRow row;
    row.id = id;
    row.slug = id + u"-slug"_s;
    row.name = id.toUpper();
    row.execHost = u"mac"_s;
    return row;
}

DevWorkspaceSnapshot snapshotOf(const QStringList& ids)
{
    DevWorkspaceSnapshot snapshot;
    for (const QString& id : ids)
        snapshot.projects << project(id);
    if (!ids.isEmpty())
        snapshot.devProjectId = ids.first();
    return snapshot;
}

// A workspace without a database that keeps its shells in `sessions`.
DevWorkspaceDependencies keeping(TerminalSessionStore& sessions)
{
    DevWorkspaceDependencies dependencies;
    dependencies.sessions = &sessions;
    return dependencies;
}

// A controller without a database: tests hand it reads and sessions directly.
struct Workspace
{
    RecordingOpener opener;
    DevWorkspaceController controller { WorkConsoleContext::dev(),
                                        { nullptr, QString(), nullptr, nullptr, nullptr, &opener } };

    JexTerminalSession* sessionOf(const std::optional<QString>& projectId)
    {
        if (projectId)
            controller.selectProject(*projectId);
        else
            controller.applySnapshot({}, false);
        return controller.createLocalSession(u"Shell"_s, std::nullopt);
    }
    std::optional<QString> sessionTitle() const
    {
        JexTerminalSession* session = controller.selectedLocalSession();
        return session ? std::optional<QString>(session->title()) : std::nullopt;
    }
};
} // namespace TestDevWorkspaceControllerFixtures

using namespace TestDevWorkspaceControllerFixtures;

class TestDevWorkspaceController final : public QObject
{
    Q_OBJECT

private slots:
    void refreshRepairsTheSelections_data()
    {
        QTest::addColumn<QStringList>("projects");
        QTest::addColumn<QString>("selectedProject");
        QTest::addColumn<QString>("selectedSession"); // "a", "b" (the newest shell of that project) or "loose"
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("expectedProject");
        QTest::addColumn<QString>("expectedSession");
        const QStringList ab = { u"a"_s, u"b"_s };
        // A project selected anew shows the shell last chosen in it.
        QTest::newRow("kept with its shell") << ab << u"b"_s << u"b"_s << true << u"b"_s << u"b-shell-2"_s;
        QTest::newRow("appearing resets") << ab << u"b"_s << u"b"_s << false << u"a"_s << u"a-shell-1"_s;
        QTest::newRow("deleted project resets")
            << QStringList { u"a"_s } << u"b"_s << u"b"_s << true << u"a"_s << u"a-shell-1"_s;
        QTest::newRow("another project's shell") << ab << u"b"_s << u"a"_s << true << u"b"_s << u"b-shell-2"_s;
        // A shell of no listed project is every project's to show.
        QTest::newRow("shell without project") << ab << u"b"_s << u"loose"_s << true << u"b"_s << u"local-shell-1"_s;
        QTest::newRow("project without shell")
            << QStringList { u"a"_s, u"b"_s, u"c"_s } << u"c"_s << u"a"_s << true << u"c"_s << QString();
        QTest::newRow("no projects") << QStringList() << u"a"_s << u"a"_s << true << QString() << u"local-shell-1"_s;
    }

    void refreshRepairsTheSelections()
    {
        QFETCH(QStringList, projects);
        QFETCH(QString, selectedProject);
        QFETCH(QString, selectedSession);
        QFETCH(bool, keep);
        QFETCH(QString, expectedProject);
        QFETCH(QString, expectedSession);
        Workspace w;
        w.controller.applySnapshot(snapshotOf({ u"a"_s, u"b"_s, u"c"_s }), false);
        JexTerminalSession* loose = w.sessionOf(std::nullopt);
        w.controller.applySnapshot(snapshotOf({ u"a"_s, u"b"_s, u"c"_s }), false);
        JexTerminalSession* a = w.sessionOf(u"a"_s);
        w.sessionOf(u"b"_s);
        JexTerminalSession* b = w.sessionOf(u"b"_s);
        QCOMPARE(b->title(), u"b-slug-shell-2"_s);
        w.controller.selectProject(selectedProject);
        JexTerminalSession* chosen = selectedSession == u"a"_s ? a : selectedSession == u"b"_s ? b : loose;
        w.controller.selectLocalSession(chosen->id());

        w.controller.applySnapshot(snapshotOf(projects), keep);
        const DevWorkspaceState& state = w.controller.state();
        QCOMPARE(state.selectedProjectId.value_or(QString()), expectedProject);
        QString session;
        for (JexTerminalSession* s : state.localSessions) {
            if (state.selectedLocalSessionId == s->id())
                session = QString(s->title()).remove(u"-slug"_s);
        }
        QCOMPARE(session, expectedSession);
    }

    void unknownChosenShellIsLeftAlone()
    {
        Workspace w;
        w.controller.applySnapshot(snapshotOf({ u"a"_s }), false);
        w.controller.selectLocalSession(u"no-such-shell"_s);
        w.controller.applySnapshot(snapshotOf({ u"a"_s }), true);
        QCOMPARE(w.controller.state().selectedLocalSessionId, u"no-such-shell"_s);
    }

    void shellsAreNamedAndPlacedForTheirProject()
    {
        QTemporaryDir control;
        Workspace w;
        // Without a project: "local", counted among the shells without one, in the default folder.
        JexTerminalSession* local = w.controller.createLocalSession(u"Shell"_s, std::nullopt);
        QCOMPARE(local->title(), u"local-shell-1"_s);
        QCOMPARE(local->projectSlug(), u"local"_s);
        QVERIFY(!local->projectId());
        QCOMPARE(local->currentDirectory(), DevSelections::defaultTerminalDirectory());

        DevWorkspaceSnapshot snapshot = snapshotOf({ u"web"_s });
        snapshot.projects[0].slug = u"web-app"_s;
        snapshot.projects[0].repoPath = control.filePath(u"gone"_s);
        snapshot.projects[0].controlDir = control.path();
        w.controller.applySnapshot(snapshot, false);
        w.controller.createLocalSession(u"Shell"_s, std::nullopt);
        JexTerminalSession* second = w.controller.createLocalSession(u"Shell"_s, std::nullopt);
        JexTerminalSession* codex = w.controller.createLocalSession(u"AI Codex"_s, u"codex"_s);
        QCOMPARE(codex->title(), u"web-app-ai-codex-3"_s);
        QCOMPARE(codex->currentDirectory(), control.path());
        QCOMPARE(codex->initialCommand(), u"codex"_s);
        QCOMPARE(w.controller.state().localSessions.first(), codex);
        QCOMPARE(w.controller.state().selectedLocalSessionId, codex->id());

        // Closing picks the project's newest remaining shell; titles are not unique.
        w.controller.closeLocalSession(codex->id());
        QCOMPARE(w.controller.state().selectedLocalSessionId, second->id());
        w.controller.closeLocalSession(w.controller.state().localSessions.at(1)->id());
        QCOMPARE(w.controller.createLocalSession(u"Shell"_s, std::nullopt)->title(), u"web-app-shell-2"_s);

        // Attaching selects the newest shell and opens none.
        w.controller.selectLocalSession(second->id());
        const qsizetype count = w.controller.state().localSessions.size();
        w.controller.attachOrCreateLocalSession();
        QCOMPARE(w.controller.state().localSessions.size(), count);
        QCOMPARE(w.controller.selectedLocalSession(), w.controller.state().localSessions.first());
    }

    void newTerminalHereBelongsToThatProject()
    {
        Workspace w;
        w.controller.applySnapshot(snapshotOf({ u"a"_s, u"b"_s }), false);
        w.controller.setWorkspaceTab(DevWorkspaceTab::Browser);
        w.controller.newTerminalHere(u"b"_s);
        QCOMPARE(w.controller.selectedProject()->id, u"b"_s);
        QCOMPARE(w.controller.selectedLocalSession()->projectId(), u"b"_s);
        QCOMPARE(w.controller.state().workspaceTab, DevWorkspaceTab::Browser);
        w.controller.selectProject(u"a"_s);
        QVERIFY(!w.controller.state().selectedLocalSessionId);
        w.controller.attachOrCreateLocalSession();
        QCOMPARE(w.controller.selectedLocalSession()->title(), u"a-slug-shell-1"_s);
    }

    // The shells are the store's: a workspace made again for the same context lists them and the shell each project
    // had chosen, and a workspace of another context lists none of them.
    void shellsAndChoicesOutliveTheWorkspace()
    {
        TerminalSessionStore sessions;
        auto first = std::make_unique<DevWorkspaceController>(WorkConsoleContext::dev(), keeping(sessions));
        first->applySnapshot(snapshotOf({ u"a"_s, u"b"_s }), false);
        const QString a1 = first->createLocalSession(u"Shell"_s, std::nullopt)->id();
        first->selectProject(u"b"_s);
        const QString b1 = first->createLocalSession(u"Shell"_s, std::nullopt)->id();
        first->createLocalSession(u"Shell"_s, std::nullopt);
        first->selectLocalSession(b1);
        first->selectProject(u"a"_s);
        first->selectProject(u"b"_s);
        QCOMPARE(first->selectedLocalSession()->id(), b1);
        first.reset();
        QCOMPARE(sessions.sessions(DevWorkspaceController::sessionOwner(WorkConsoleContext::dev())).size(), 3);

        DevWorkspaceController again(WorkConsoleContext::dev(), keeping(sessions));
        QCOMPARE(again.state().localSessions.size(), 3);
        again.applySnapshot(snapshotOf({ u"a"_s, u"b"_s }), false);
        QCOMPARE(again.selectedLocalSession()->id(), a1);
        again.selectProject(u"b"_s);
        QCOMPARE(again.selectedLocalSession()->id(), b1);

        DevWorkspaceController jex(WorkConsoleContext::jex(), keeping(sessions));
        jex.applySnapshot(snapshotOf({ u"a"_s, u"b"_s }), false);
        QVERIFY(jex.state().localSessions.isEmpty());
        QVERIFY(!jex.selectedLocalSession());
        jex.createLocalSession(u"Shell"_s, std::nullopt);
        QCOMPARE(again.state().localSessions.size(), 3);
    }

    // A shell whose project another program deleted still runs: it stays listed, to be shown and closed, but never
    // as the shell of the project selected.
    void shellsOfADeletedProjectStayListed()
    {
        Workspace w;
        w.controller.applySnapshot(snapshotOf({ u"a"_s, u"b"_s }), false);
        JexTerminalSession* a = w.sessionOf(u"a"_s);
        w.controller.selectProject(u"b"_s);
        w.controller.applySnapshot(snapshotOf({ u"b"_s }), true);
        QCOMPARE(w.controller.selectedProject()->id, u"b"_s);
        QVERIFY(w.controller.projectLocalSessions().isEmpty());
        QCOMPARE(w.controller.listedLocalSessions(), QList<JexTerminalSession*> { a });
        QVERIFY(!w.controller.selectedLocalSession());
        w.controller.selectLocalSession(a->id());
        w.controller.applySnapshot(snapshotOf({ u"b"_s }), true);
        QCOMPARE(w.controller.selectedLocalSession(), a);
        QVERIFY(!w.controller.filingLocalSession());
        // Attaching opens a shell of the project rather than taking the stray one.
        w.controller.attachOrCreateLocalSession();
        QCOMPARE(w.controller.selectedLocalSession()->projectId(), u"b"_s);
        w.controller.closeLocalSession(w.controller.selectedLocalSession()->id());
        QVERIFY(!w.controller.selectedLocalSession());
        w.controller.closeLocalSession(a->id());
        QVERIFY(w.controller.state().localSessions.isEmpty());
    }

    void projectDraftsAreFilledForTheSheet()
    {
        Workspace w;
        w.controller.setSearch(u"Billing Portal "_s);
        w.controller.beginCreateProject();
        DevWorkspaceState state = w.controller.state();
        QVERIFY(state.projectSheetPresented);
        QVERIFY(!state.projectEditingId);
        QCOMPARE(state.projectDraftName, u"Billing Portal"_s);
        QCOMPARE(state.projectDraftSlug, u"billing-portal"_s);
        QCOMPARE(state.projectDraftControlDir, u"~/qorv/state/projects/billing-portal"_s);
        QCOMPARE(state.search, u"Billing Portal "_s);

        DevWorkspaceSnapshot snapshot = snapshotOf({ u"low"_s, u"high"_s });
        snapshot.projects[0].priority = 0;
        snapshot.projects[0].category = u"   "_s;
        snapshot.projects[0].slug = u"pipeline"_s;
        snapshot.projects[0].execHost = QString();
        snapshot.projects[1].priority = 12;
        snapshot.projects[1].controlDir = u"/srv/high"_s;
        w.controller.applySnapshot(snapshot, false);
        w.controller.beginEditProject(u"low"_s);
        state = w.controller.state();
        QCOMPARE(state.projectEditingId, u"low"_s);
        QCOMPARE(state.projectDraftPriority, 1);
        QCOMPARE(state.projectDraftCategory, u"Ventures"_s);
        QCOMPARE(state.projectDraftHost, u"mac"_s);
        QCOMPARE(state.projectDraftStatus, u"active"_s);
        QCOMPARE(state.projectDraftControlDir, u"~/qorv/state/projects/pipeline"_s);
        w.controller.beginEditProject(u"high"_s);
        QCOMPARE(w.controller.state().projectDraftPriority, 9);
        QCOMPARE(w.controller.state().projectDraftControlDir, u"/srv/high"_s);
    }

    void projectFolderOpensOnlyAbsoluteFolders()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"notes.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        Workspace w;
        DevWorkspaceSnapshot snapshot = snapshotOf({ u"made"_s, u"file"_s, u"relative"_s });
        snapshot.projects[0].repoPath = dir.filePath(u"missing"_s);
        snapshot.projects[0].controlDir = dir.filePath(u"state/made"_s);
        snapshot.projects[1].controlDir = dir.filePath(u"notes.txt"_s);
        snapshot.projects[2].controlDir = u"state/relative"_s;
        w.controller.applySnapshot(snapshot, false);
        for (const QString& id : { u"made"_s, u"file"_s, u"relative"_s })
            w.controller.openProjectFolder(id);
        QCOMPARE(w.opener.opened, QStringList { dir.filePath(u"state/made"_s) });
        QVERIFY(QFileInfo(dir.filePath(u"state/made"_s)).isDir());
        QVERIFY(!QFileInfo::exists(u"state/relative"_s));
    }

    void refreshReadsOnAWorkerAndKeepsATypedAddress()
    {
        TempDatabase t;
        t.engineExec(
            u"INSERT INTO project(id, slug, name, priority, updated_at) VALUES"
            "('p1', 'one', 'One', 1, '2026-01-01T00:00:00Z'), ('p2', 'two', 'Two', 2, '2026-01-01T00:00:00Z');"_s);
        t.engineExec(u"INSERT INTO dev_browser_session(id, project_id, url, updated_at) VALUES"
                     "('b1', 'p2', 'http://127.0.0.1:8080/app', '2026-01-02T00:00:00Z');"_s);
        DevWorkspaceController controller(WorkConsoleContext::dev(), { &t.db(), t.path() });
        QSignalSpy rows(&controller, &DevWorkspaceController::devRowsChanged);
        controller.refresh(false);
        QTRY_VERIFY(!controller.refreshRunning());
        QCOMPARE(controller.state().selectedProjectId, u"p1"_s);
        QCOMPARE(controller.state().selectedWorkContextId, u"ctx:dev:one"_s);
        QCOMPARE(controller.state().browserURL, u"https://"_s);

        // Choosing another project reads its rows at once, not at the next tick: until they come, the tabs show the
        // project chosen before and would file new work under its context.
        controller.selectProject(u"p2"_s);
        QTRY_VERIFY(!controller.refreshRunning());
        QCOMPARE(controller.state().selectedWorkContextId, u"ctx:dev:two"_s);
        QCOMPARE(controller.state().browserURL, u"http://127.0.0.1:8080/app"_s);
        controller.updateState([](DevWorkspaceState& state) { state.browserURL = u"localhost:3000"_s; });
        controller.refresh(true);
        QTRY_VERIFY(!controller.refreshRunning());
        QCOMPARE(controller.state().browserURL, u"localhost:3000"_s);

        // An appearance resets to the first project even when a keeping refresh overtakes its read.
        controller.refresh(false);
        controller.refresh(true);
        QTRY_VERIFY(!controller.refreshRunning() && controller.state().selectedWorkContextId == u"ctx:dev:one"_s);
        QCOMPARE(controller.state().selectedProjectId, u"p1"_s);
        QVERIFY(rows.count() >= 3);
    }

    // Work filed between choosing a project and its rows arriving goes to the project chosen, not the one before.
    void workFiledRightAfterASwitchGoesToTheProjectShown()
    {
        TempDatabase t;
        t.engineExec(
            u"INSERT INTO project(id, slug, name, priority, updated_at) VALUES"
            "('p1', 'one', 'One', 1, '2026-01-01T00:00:00Z'), ('p2', 'two', 'Two', 2, '2026-01-01T00:00:00Z');"_s);
        DevWorkspaceController controller(WorkConsoleContext::dev(), { &t.db(), t.path() });
        controller.refresh(false);
        QTRY_VERIFY(!controller.refreshRunning());
        QCOMPARE(controller.state().selectedWorkContextId, u"ctx:dev:one"_s);

        controller.selectProject(u"p2"_s);
        QVERIFY(controller.refreshRunning());
        QVERIFY(DevTasksTab(controller).createQuickTask().ok());
        QVERIFY(DevTeamTab(controller).registerAgent(u"Builder"_s, u"codex"_s).ok());
        QCOMPARE(t.engineScalar(u"SELECT context_id FROM work_item;"_s), u"ctx:dev:two"_s);
        QCOMPARE(t.engineScalar(u"SELECT context_id FROM work_agent;"_s), u"ctx:dev:two"_s);
        QCOMPARE(t.engineScalar(u"SELECT title FROM work_context WHERE id='ctx:dev:two';"_s), u"Two"_s);
        QTRY_VERIFY(!controller.refreshRunning());
    }

    // Another connection holding the write lock holds up no refresh: reads write nothing, and refreshes asked for
    // while one runs are served after it instead of dropping it.
    void refreshesAreDeliveredBesideABusyWriter()
    {
        TempDatabase t;
        t.engineExec(u"INSERT INTO project(id, slug, name, priority, updated_at) VALUES"
                     "('p1', 'one', 'One', 1, '2026-01-01T00:00:00Z');"_s);
        DevWorkspaceController controller(WorkConsoleContext::dev(), { &t.db(), t.path() });
        QSignalSpy delivered(&controller, &DevWorkspaceController::refreshed);
        QVERIFY(t.engineExec(u"BEGIN IMMEDIATE; INSERT INTO project(id, slug, name, priority) "
                             "VALUES('p2', 'two', 'Two', 5);"_s));
        controller.refresh(false);
        controller.refresh(true);
        controller.refresh(true);
        QTRY_VERIFY(!controller.refreshRunning());
        // The first read and one more for the two asked meanwhile.
        QCOMPARE(delivered.count(), 2);
        QCOMPARE(controller.state().selectedWorkContextId, u"ctx:dev:one"_s);
        QVERIFY(sqlite3_get_autocommit(t.engine()) == 0);
        QCOMPARE(t.engineScalar(u"SELECT COUNT(*) FROM work_context;"_s), u"0"_s);

        // The context is written once the writer lets go.
        QVERIFY(t.engineExec(u"COMMIT;"_s));
        QTRY_COMPARE(t.engineScalar(u"SELECT id FROM work_context;"_s), u"ctx:dev:one"_s);
    }
};

PAVONET_TEST_CLASS(TestDevWorkspaceController)
#include "TestDevWorkspaceController.moc"
