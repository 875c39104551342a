#include "BenchHome.h"
#include "BenchRatio.h"
#include "BenchSmoke.h"
#include "BenchSql.h"
#include "BenchStall.h"

#include "db/LocalDB.h"
#include "dev/assistant/DevAssistantPanel.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "dev/workspace/DevWorkspaceReader.h"
#include "dev/workspace/DevWorkspaceView.h"
#include "terminal/JexTerminalSession.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {
using namespace Qt::StringLiterals;

QString s_path;
std::unique_ptr<LocalDB> s_db;

const int projectCount = BenchSmoke::scaled(2'000);
const int tabCount = BenchSmoke::scaled(400);
const int updateCount = BenchSmoke::scaled(20'000);
const int askCount = BenchSmoke::scaled(2'000);
const int itemCount = BenchSmoke::scaled(100'000);

QByteArray iso(qint64 secondsAgo)
{
    return QDateTime::fromSecsSinceEpoch(1'765'600'000 - secondsAgo, Qt::UTC).toString(Qt::ISODate).toLatin1();
}

QByteArray number(int n)
{
    return QByteArray::number(n);
}

// Two thousand ops projects with their tabs, updates and asks, and a hundred thousand dev work items spread over
// the projects' dev contexts, a fifth of them in the first project's.
bool generate(const QString& path)
{
    return benchGenerate(path, u"SELECT COUNT(*) FROM work_item;"_s, itemCount, [](sqlite3* db) {
        bool ok = true;
        BenchStatement project(db,
                               "INSERT INTO project(id, slug, name, goal, status, priority, category, control_dir, "
                               "repo_path, exec_host, created_at, updated_at) VALUES(?,?,?,?,'active',?,?,?,?,?,?,?);");
        BenchStatement context(db,
                               "INSERT INTO work_context(id, module, kind, slug, title, subtitle, status, owner, "
                               "external_ref, metadata_json, created_at, updated_at) "
                               "VALUES(?, 'dev', 'project', ?, ?, ?, 'active', 'Remy', ?, '{}', ?, ?);");
        for (int n = 0; n < projectCount && ok; ++n) {
            const QByteArray slug = "project-" + number(n);
            const QByteArray name = "Project " + number(n);
            const QByteArray goal = "Ship release " + number(n);
            ok = project.text(1, "pj:" + number(n))
                     .text(2, slug)
                     .text(3, name)
                     .text(4, goal)
                     .integer(5, 1 + n % 5)
                     .text(6, n % 3 ? QByteArray("Clients") : QByteArray())
                     .text(7, "~/qorv/state/projects/" + slug)
                     .text(8, "/srv/repos/" + slug)
                     .text(9, n % 2 ? "mac" : "box")
                     .text(10, iso(n))
                     .text(11, iso(n))
                     .step()
                && context.text(1, "ctx:dev:" + slug)
                       .text(2, slug)
                       .text(3, name)
                       .text(4, goal)
                       .text(5, "pj:" + number(n))
                       .text(6, iso(n))
                       .text(7, iso(n))
                       .step();
        }
        BenchStatement tab(db,
                           "INSERT INTO tab(id, current_project_id, name, status, interval_sec, heartbeat_at, "
                           "created_at) VALUES(?,?,?,'live',60,?,?);");
        for (int n = 0; n < tabCount && ok; ++n)
            ok = tab.text(1, "tab-" + number(n))
                     .text(2, "pj:" + number(n % projectCount))
                     .text(3, "agent " + number(n))
                     .text(4, iso(n * 30))
                     .text(5, iso(n))
                     .step();
        BenchStatement update(db, "INSERT INTO \"update\"(id, project_id, ts, kind, body) VALUES(?,?,?,'note',?);");
        for (int n = 0; n < updateCount && ok; ++n)
            ok = update.text(1, "up-" + number(n))
                     .text(2, "pj:" + number(n % projectCount))
                     .text(3, iso(n))
                     .text(4, "Progress note " + number(n))
                     .step();
        BenchStatement ask(db, "INSERT INTO ask(id, project_id, ts, question, urgency, status) VALUES(?,?,?,?,?,?);");
        for (int n = 0; n < askCount && ok; ++n)
            ok = ask.text(1, "ask-" + number(n))
                     .text(2, "pj:" + number(n % projectCount))
                     .text(3, iso(n))
                     .text(4, "Question " + number(n))
                     .text(5, n % 3 ? "normal" : "high")
                     .text(6, n % 4 ? "answered" : "open")
                     .step();
        BenchStatement item(db,
                            "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, owner, "
                            "source, summary, created_at, updated_at) VALUES(?,?,'dev',?,?,?,?,'Remy',?,?,?,?);");
        for (int n = 0; n < itemCount && ok; ++n) {
            const int owner = n % 5 == 0 ? 0 : (n * 7919) % projectCount;
            ok = item.text(1, "item-" + number(n))
                     .text(2, "ctx:dev:project-" + number(owner))
                     .text(3, n % 4 ? "task" : "bug")
                     .text(4, "Work " + number(n))
                     .text(5, n % 3 ? "open" : "done")
                     .text(6, n % 7 ? "normal" : "high")
                     .text(7, n % 2 ? "terminal" : "browser")
                     .text(8, "Summary of work " + number(n))
                     .text(9, iso(n))
                     .text(10, iso(n))
                     .step();
        }
        return ok;
    });
}

// A refresh on its worker: its own connection, the relay lists and the first project's dev rows.
void refreshRead(benchmark::State& state)
{
    for (auto _ : state) {
        LocalDB reader(s_path, LocalDB::Schema::Skip);
        benchmark::DoNotOptimize(DevWorkspaceReader::read(reader, false, std::nullopt));
    }
}
BENCHMARK(refreshRead)->Unit(benchmark::kMillisecond);

// The same rows read bare: every project, the newest updates and asks, and the first project's items.
void bareRead(benchmark::State& state)
{
    const char* const statements[] = {
        "SELECT id, slug, name, goal, status, priority, category, control_dir, repo_path, exec_host, updated_at "
        "FROM project ORDER BY COALESCE(priority,3), updated_at DESC;",
        "SELECT id, current_project_id, name, status, heartbeat_at FROM tab ORDER BY created_at DESC;",
        "SELECT u.id, p.slug, u.ts, u.kind, u.body FROM \"update\" u JOIN project p ON p.id=u.project_id "
        "ORDER BY u.ts DESC LIMIT 60;",
        "SELECT id, project_id, ts, question, urgency, status FROM ask ORDER BY ts DESC LIMIT 80;",
        "SELECT id, title, status FROM work_item WHERE module='dev' AND context_id='ctx:dev:project-0' "
        "ORDER BY updated_at DESC LIMIT 80;",
    };
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(s_path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        for (const char* sql : statements) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
    }
}
BENCHMARK(bareRead)->Unit(benchmark::kMillisecond);

// The GUI thread's part of an idle tick: a read that equals what is shown changes nothing.
void idleTickOnGuiThread(benchmark::State& state)
{
    DevWorkspaceController controller(WorkConsoleContext::dev(), { s_db.get(), s_path });
    DevWorkspaceSnapshot snapshot = DevWorkspaceReader::read(*s_db, false, std::nullopt);
    controller.applySnapshot(snapshot, false);
    for (auto _ : state)
        controller.applySnapshot(snapshot, true);
}
BENCHMARK(idleTickOnGuiThread)->Unit(benchmark::kMillisecond);

// From building the DEV area to its first picture with the projects and the first project's rows.
void workspaceOpen(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { s_db.get(), s_path });
        DevWorkspaceView view(controller);
        view.resize(1320, 820);
        view.show();
        while (!controller->state().selectedWorkContextId)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
        view.repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(workspaceOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(BenchSmoke::iterations(5));
// A view on the file with the first project's rows loaded; the controller is the view's.
struct OpenWorkspace
{
    OpenWorkspace()
        : controller(new DevWorkspaceController(WorkConsoleContext::dev(), { s_db.get(), s_path }))
        , view(controller)
    {
        view.resize(1280, 800);
        view.show();
        while (!controller->state().selectedWorkContextId)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
    }

    // The time from the change to its first picture on the GUI thread: what the user waits for after a click.
    template<class Change> double timed(Change change)
    {
        QElapsedTimer timer;
        timer.start();
        change();
        QCoreApplication::processEvents();
        view.repaint();
        return double(timer.nsecsElapsed()) / 1e9;
    }

    DevWorkspaceController* controller;
    DevWorkspaceView view;
};

// The same read with 200 agent terminals in the selected project, each on a task of 100 KB: what one agent tool
// writes into the shared tables, shown whole nowhere.
DevWorkspaceSnapshot withBusyAgents(DevWorkspaceSnapshot snapshot, const QString& projectId)
{
    const QString task = u"Refactor the parser module step by step. "_s.repeated(100 * 1024 / 42);
    for (int n = 0; n < 200; ++n) {
        OpsTabRow tab;
        tab.id = u"busy-"_s + QString::number(n);
        tab.projectId = projectId;
        tab.name = u"agent "_s + QString::number(n);
        tab.status = u"live"_s;
        tab.currentTask = task + QString::number(n);
        tab.staleSec = 5;
        tab.isLive = true;
        snapshot.tabs.prepend(tab);
    }
    return snapshot;
}

// An idle tick of the open DEV area, up to the end of the event-loop turn it causes: every redraw that the tick
// schedules counts, not only the controller's comparison (the baseline above). Argument: 0 as generated, 1 with the
// 200 busy agent terminals.
void idleTickWithView(benchmark::State& state)
{
    OpenWorkspace open;
    const OpsProjectRow* project = open.controller->selectedProject();
    DevWorkspaceSnapshot snapshot
        = DevWorkspaceReader::read(*s_db, true, project ? std::optional<QString>(project->id) : std::nullopt);
    if (state.range(0) == 1 && project)
        snapshot = withBusyAgents(std::move(snapshot), project->id);
    open.controller->applySnapshot(snapshot, true);
    QCoreApplication::processEvents();
    open.view.repaint();
    for (auto _ : state) {
        open.controller->applySnapshot(snapshot, true);
        QCoreApplication::processEvents();
    }
    state.SetLabel(state.range(0) == 1 ? "200 agent terminals, 100 KB tasks" : "as generated");
}
BENCHMARK(idleTickWithView)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Showing one tab (the argument is its position) after another one.
template<class Tab>
void showTab(benchmark::State& state, const QList<Tab>& tabs, void (DevWorkspaceController::*show)(Tab),
             QString (*name)(Tab))
{
    const Tab tab = tabs.at(state.range(0));
    const Tab other = tabs.at(state.range(0) == 0 ? 1 : 0);
    OpenWorkspace open;
    for (auto _ : state) {
        open.timed([&] { (open.controller->*show)(other); });
        state.SetIterationTime(open.timed([&] { (open.controller->*show)(tab); }));
    }
    state.SetLabel(name(tab).toStdString());
}

void workbenchTab(benchmark::State& state)
{
    showTab(state, allDevWorkspaceTabs(), &DevWorkspaceController::setWorkspaceTab, devWorkspaceTabRawValue);
}
BENCHMARK(workbenchTab)
    ->DenseRange(0, 8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(5));

void inspectorPanel(benchmark::State& state)
{
    showTab(state, allDevInspectorTabs(), &DevWorkspaceController::setInspectorTab, devInspectorTabRawValue);
}
BENCHMARK(inspectorPanel)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(5));

// Selecting another project in the rail until the workspace shows its rows, read on a worker.
void projectSelect(benchmark::State& state)
{
    OpenWorkspace open;
    const QList<OpsProjectRow> projects = open.controller->state().projects;
    int next = 1;
    for (auto _ : state) {
        const OpsProjectRow& project = projects.at(next++ % projects.size());
        const QString context = u"ctx:dev:"_s + project.slug;
        state.SetIterationTime(open.timed([&] {
            open.controller->selectProject(project.id);
            QElapsedTimer waited;
            waited.start();
            while (open.controller->state().selectedWorkContextId != context && waited.elapsed() < 10'000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }));
    }
}
BENCHMARK(projectSelect)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(BenchSmoke::iterations(5));
// What a shell prints before the Assistant tab shows it: "ab" and then 1 MB of combining acute accents, all of them on
// the "b" (one character of half a million code units), or "ab" and 1 MB of plain letters (the baseline).
const qint64 outputBytes = BenchSmoke::scaled<qint64>(1024 * 1024);

// The Assistant tab while a real shell prints that output through its pty and terminal, and then switched away and
// back three times while the workspace ticks. The argument: 1 for the marks, 0 for the letters. The time is the
// longest the GUI thread's event loop stood still over all of it; the counters tell the longest stall while the output
// arrived and the longest over all iterations.
void assistantAfterOutput(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"output.txt"_s);
    {
        QFile output(file);
        if (!output.open(QIODevice::WriteOnly)
            || !output.write(
                "ab"
                + (state.range(0) ? QByteArray("\xcc\x81").repeated(outputBytes / 2) : QByteArray(outputBytes, 'x')))) {
            state.SkipWithError("cannot write the output");
            return;
        }
    }
    OpenWorkspace open;
    const OpsProjectRow* project = open.controller->selectedProject();
    const DevWorkspaceSnapshot tick
        = DevWorkspaceReader::read(*s_db, true, project ? std::optional<QString>(project->id) : std::nullopt);
    double outputStall = 0;
    double worst = 0;
    bool previewed = false;
    for (auto _ : state) {
        open.controller->setWorkspaceTab(DevWorkspaceTab::Assistant);
        BenchStall::settle();
        StallProbe probe;
        // The shell echoes what is typed: only the printed sum says the output is all in.
        JexTerminalSession* session
            = open.controller->createLocalSession(u"Shell"_s, u"cat '"_s + file + u"'; echo bench-$((40+2))"_s);
        session->view();
        QElapsedTimer waited;
        waited.start();
        while (!session->transcript().snapshot(200).contains(u"bench-42"_s) && waited.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        BenchStall::settle();
        outputStall = std::max(outputStall, probe.worst());
        for (int round = 0; round < 3; ++round) {
            open.controller->applySnapshot(tick, true);
            BenchStall::settle();
            open.controller->setWorkspaceTab(DevWorkspaceTab::Terminal);
            BenchStall::settle();
            open.controller->setWorkspaceTab(DevWorkspaceTab::Assistant);
            BenchStall::settle();
        }
        const auto* panel = open.view.findChild<DevAssistantPanel*>();
        // The preview ends the output: the marks go with their letter, whole or not at all.
        previewed = previewed || (panel && panel->previewText().contains(u"bench-42"_s));
        worst = std::max(worst, probe.worst());
        state.SetIterationTime(probe.worst() / 1e3);
        state.PauseTiming();
        open.controller->closeLocalSession(session->id());
        BenchStall::settle();
        state.ResumeTiming();
    }
    if (!previewed)
        state.SkipWithError("the Assistant tab did not show the output");
    state.counters["output_stall_ms"] = outputStall;
    state.counters["worst_ms"] = worst;
    state.SetLabel(state.range(0) ? "ab + 1 MB of combining marks" : "ab + 1 MB of letters");
}
BENCHMARK(assistantAfterOutput)
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(3));
} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    // The shells start as login shells: in a home of their own, so the user's profile neither slows nor stops them.
    qputenv("HOME", QFile::encodeName(home.filePath(QString())));
    QApplication app(argc, argv);

    const QString folder = BenchHome::dataFolder();
    s_path = folder + u"/dev-workspace.db"_s;
    if (!generate(s_path)) {
        qCritical("DevWorkspaceBench: cannot generate %s", qPrintable(s_path));
        return 1;
    }
    s_db = std::make_unique<LocalDB>(s_path);
    const std::string assistantCase = "/iterations:" + std::to_string(BenchSmoke::iterations(3)) + "/manual_time";
    BenchRatio::runAndPrint(argc, argv,
                            { { "refreshRead", "bareRead" },
                              { "idleTickWithView/0", "idleTickOnGuiThread" },
                              { "idleTickWithView/1", "idleTickOnGuiThread" },
                              { "assistantAfterOutput/1" + assistantCase, "assistantAfterOutput/0" + assistantCase } });
    s_db.reset();
    return 0;
}
