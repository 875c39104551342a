#include "BenchHome.h"
#include "BenchPaint.h"
#include "BenchRatio.h"
#include "BenchSmoke.h"
#include "BenchSql.h"
#include "BenchStall.h"
#include "WorkBenchData.h"

#include "base/Scheduler.h"
#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "work/console/WorkConsoleController.h"
#include "work/console/WorkConsoleReader.h"
#include "work/console/WorkModuleShell.h"
#include "work/console/WorkTabContent.h"
#include "work/ops/OpsFinanceController.h"
#include "work/ops/OpsFinanceScreen.h"
#include "work/ops/OpsRules.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {
using namespace Qt::StringLiterals;

using Paint = BenchPaintApplication;

// How long the console is left idle after it is shown, and after each first showing of a tab.
constexpr int settleMs = 300;

QString s_path;
std::unique_ptr<LocalDB> s_db;
// The slowest first showing of a tab, and the mean switch to a tab shown before, in ms.
double s_firstShowing = 0;
double s_switch = 0;

// The statements of one refresh, run bare on a connection of their own: what any read of these rows costs.
const char* const bareStatements[] = {
    "SELECT c.id, c.module, c.kind, c.slug, c.title, c.subtitle, c.status, c.owner, c.external_ref, c.updated_at, "
    "COALESCE((SELECT COUNT(*) FROM work_item i WHERE i.context_id=c.id AND i.status!='done'),0), "
    "COALESCE((SELECT COUNT(*) FROM work_session s WHERE s.context_id=c.id AND s.status IN ('running','live')),0), "
    "COALESCE((SELECT COUNT(*) FROM work_agent a WHERE a.context_id=c.id AND a.status IN ('running','live')),0) "
    "FROM work_context c WHERE c.module='ops' ORDER BY c.updated_at DESC LIMIT 100;",
    "SELECT id, COALESCE(context_id,''), module, purpose, owner, tool, status, heartbeat_at FROM work_session "
    "WHERE module='ops' AND (?1 IS NULL OR context_id=?1) ORDER BY updated_at DESC LIMIT 50;",
    "SELECT id, COALESCE(context_id,''), module, name, tool, role, status, current_task, heartbeat_at FROM work_agent "
    "WHERE module='ops' AND (?1 IS NULL OR context_id=?1) ORDER BY updated_at DESC LIMIT 50;",
    "SELECT id, COALESCE(context_id,''), module, kind, title, status, priority, owner, source, summary, updated_at "
    "FROM work_item WHERE module='ops' AND (?1 IS NULL OR context_id=?1) ORDER BY CASE priority WHEN 'high' THEN 0 "
    "WHEN 'normal' THEN 1 ELSE 2 END, updated_at DESC LIMIT 50;",
    "SELECT id, COALESCE(context_id,''), module, kind, title, source, uri, summary, created_at FROM work_evidence "
    "WHERE module='ops' AND (?1 IS NULL OR context_id=?1) ORDER BY created_at DESC LIMIT 50;",
    "SELECT id, COALESCE(context_id,''), module, title, status, proposal, rationale, risk, decided_by, updated_at "
    "FROM work_decision WHERE module='ops' AND (?1 IS NULL OR context_id=?1) ORDER BY CASE risk WHEN 'money' THEN 0 "
    "WHEN 'credential' THEN 1 WHEN 'external' THEN 2 WHEN 'high' THEN 3 ELSE 4 END, updated_at DESC LIMIT 50;",
    "SELECT id, COALESCE(context_id,''), module, kind, body, source, confidence, status, owner, updated_at FROM "
    "work_memory WHERE module='ops' AND (?1 IS NULL OR context_id=?1) ORDER BY CASE status WHEN 'proposed' THEN 0 "
    "WHEN 'approved' THEN 1 ELSE 2 END, updated_at DESC LIMIT 50;",
    "SELECT id, COALESCE(context_id,''), module, speaker, role, kind, body, status, created_at FROM work_message "
    "WHERE module='ops' AND (?1 IS NULL OR context_id=?1) ORDER BY created_at DESC, rowid DESC LIMIT 100;",
    "SELECT a.id, COALESCE(a.project_id,''), COALESCE(p.slug,''), COALESCE(a.tab_id,''), a.ts, a.question, "
    "a.urgency, a.status, COALESCE(a.answer,''), COALESCE(a.answered_by,''), COALESCE(a.answered_at,'') FROM ask a "
    "LEFT JOIN project p ON p.id=a.project_id WHERE (NULL IS NULL OR a.project_id=NULL) AND (1=1 OR a.status='open') "
    "ORDER BY CASE a.status WHEN 'open' THEN 0 ELSE 1 END, CASE a.urgency WHEN 'high' THEN 0 WHEN 'normal' THEN 1 "
    "ELSE 2 END, COALESCE(a.answered_at, a.ts) DESC LIMIT 120;",
};

void bareRead(sqlite3* db, const QByteArray& contextId)
{
    for (const char* sql : bareStatements) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        if (sqlite3_bind_parameter_count(statement) > 0)
            sqlite3_bind_text(statement, 1, contextId.constData(), int(contextId.size()), SQLITE_STATIC);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
        }
        sqlite3_finalize(statement);
    }
}

// A worker's part of one refresh: its own connection and every list of the console for one context.
void consoleRead(benchmark::State& state, const QString& contextId)
{
    for (auto _ : state) {
        LocalDB reader(s_path, LocalDB::Schema::Skip);
        benchmark::DoNotOptimize(
            WorkConsoleReader::read(reader, WorkConsoleConfig::ops(WorkConsoleTab::Processes), contextId));
    }
}

void bareReadOf(benchmark::State& state, const QString& contextId)
{
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(s_path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        bareRead(db, contextId.toUtf8());
        sqlite3_close(db);
    }
}

void tickRead(benchmark::State& state)
{
    consoleRead(state, WorkBenchData::quietContextId());
}
BENCHMARK(tickRead)->Unit(benchmark::kMillisecond);

void bareReadOfTheTick(benchmark::State& state)
{
    bareReadOf(state, WorkBenchData::quietContextId());
}
BENCHMARK(bareReadOfTheTick)->Unit(benchmark::kMillisecond);

void tickReadBusyContext(benchmark::State& state)
{
    consoleRead(state, WorkBenchData::busyContextId());
}
BENCHMARK(tickReadBusyContext)->Unit(benchmark::kMillisecond);

void bareReadOfTheBusyTick(benchmark::State& state)
{
    bareReadOf(state, WorkBenchData::busyContextId());
}
BENCHMARK(bareReadOfTheBusyTick)->Unit(benchmark::kMillisecond);

// The GUI thread's part of a tick: the controller takes a new snapshot and the screen updates what changed, here
// one item's status and one context's subtitle, alternately set and reset.
struct Screen
{
    std::unique_ptr<WorkModuleShell> shell;
    WorkConsoleController* console = nullptr;

    Screen()
    {
        console = new WorkConsoleController(WorkConsoleConfig::ops(WorkConsoleTab::Hiring), *s_db, s_path,
                                            Scheduler::system(), WorkTerminalChat::Assistant());
        shell = std::make_unique<WorkModuleShell>(console);
        shell->resize(1320, 820);
        shell->show();
    }

    void waitLoaded() const
    {
        while (!console->loaded())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
    }
};

void tickOnGuiThread(benchmark::State& state, WorkConsoleTab tab, bool change)
{
    Screen screen;
    screen.waitLoaded();
    screen.console->setSelectedTab(tab);
    QCoreApplication::processEvents();
    const WorkConsoleSnapshot first = screen.console->snapshot();
    WorkConsoleSnapshot second = first;
    if (change) {
        if (!second.items.isEmpty())
            second.items[0].status = u"changed"_s;
        if (second.contexts.size() > 1)
            second.contexts[1].subtitle = u"changed"_s;
    }
    bool flip = false;
    for (auto _ : state) {
        screen.console->showSnapshot(flip ? first : second);
        flip = !flip;
        // The repaint the change asks for is part of the tick's cost on the GUI thread.
        screen.shell->repaint();
    }
}

void tickGuiFinanceChanged(benchmark::State& state)
{
    tickOnGuiThread(state, WorkConsoleTab::Finance, true);
}
BENCHMARK(tickGuiFinanceChanged)->Unit(benchmark::kMillisecond);

void tickGuiUnchanged(benchmark::State& state)
{
    tickOnGuiThread(state, WorkConsoleTab::Finance, false);
}
BENCHMARK(tickGuiUnchanged)->Unit(benchmark::kMillisecond);

// A switch of the console's tab over the 100,000 items: from the click to the end of the first frame that paints the
// new tab, each tab in turn. The time is the mean switch once every tab was shown; the slowest switch, and the slowest
// first showing of a tab, are counters, and each tab's first showing is printed, with the GUI thread's longest event
// during it. The console is shown and left idle a moment first, as a user sees it before clicking a tab.
void tabSwitch(benchmark::State& state)
{
    Screen screen;
    screen.waitLoaded();
    Paint::idle(settleMs);
    const QList<WorkConsoleTab> tabs { WorkConsoleTab::Inbox,    WorkConsoleTab::Processes, WorkConsoleTab::Approvals,
                                       WorkConsoleTab::Agents,   WorkConsoleTab::Evidence,  WorkConsoleTab::Handoffs,
                                       WorkConsoleTab::Tickets,  WorkConsoleTab::Finance,   WorkConsoleTab::Hiring,
                                       WorkConsoleTab::Campaign, WorkConsoleTab::Projects };
    const auto paint = [&screen](WorkConsoleTab tab) {
        const double ms = Paint::instance()->timeToPaint(
            [&screen](QObject* painted) {
                const QWidget* surface = screen.shell->tabContent()->surface();
                const auto* widget = qobject_cast<const QWidget*>(painted);
                return surface && widget && (widget == surface || surface->isAncestorOf(widget));
            },
            [&screen, tab] { screen.console->setSelectedTab(tab); });
        if (ms < 0)
            qFatal("WorkConsoleBench: the %s tab was not painted within 20 s", qPrintable(workConsoleTabRawValue(tab)));
        return ms;
    };
    const auto switchTo = [&screen, &tabs, &paint](WorkConsoleTab tab) {
        // Each read syncs the tab with the selected context's (a Finance context brings the Finance tab back): a
        // switch to the tab already shown would paint nothing, so the console leaves it first, untimed.
        if (screen.console->selectedTab() == tab)
            paint(tab == tabs.constFirst() ? tabs.constLast() : tabs.constFirst());
        return paint(tab);
    };
    double firstShowing = 0;
    for (const WorkConsoleTab tab : tabs) {
        const double ms = switchTo(tab);
        std::printf("first showing of %s: %.1f ms, GUI thread's longest event %.1f ms\n",
                    qPrintable(workConsoleTabRawValue(tab)), ms, Paint::instance()->longestEventMs());
        Paint::instance()->printIfVerbose(ms);
        firstShowing = std::max(firstShowing, ms);
        Paint::idle(settleMs);
    }
    double slowest = 0;
    double all = 0;
    for (auto _ : state) {
        double total = 0;
        for (const WorkConsoleTab tab : tabs) {
            const double ms = switchTo(tab);
            total += ms;
            slowest = std::max(slowest, ms);
        }
        state.SetIterationTime(total / 1e3 / double(tabs.size()));
        all += total / double(tabs.size());
    }
    s_firstShowing = firstShowing;
    s_switch = all / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["slowest_ms"] = slowest;
    state.counters["first_showing_slowest_ms"] = firstShowing;
    std::printf("tab switch: slowest first showing %.1f ms, slowest switch after %.1f ms\n", firstShowing, slowest);
}
BENCHMARK(tabSwitch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(BenchSmoke::iterations(5));

// From building the screen to its first complete picture.
void consoleOpen(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Screen screen;
        screen.waitLoaded();
        screen.shell->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(consoleOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(BenchSmoke::iterations(10));
// The Ops finance screen's database: as many finance work items as the screen reads, each from one of five vendors,
// with decisions and evidence beside them; or none at all, for the baseline.
const int financeItems = BenchSmoke::scaled(OpsFinanceController::rowLimit);
const char* const vendors[] = { "Acme Supply", "Acorn Legal", "Action Freight", "Actual Software", "Apex Cloud" };
QString s_financePath;
QString s_emptyFinancePath;

bool generateFinance(const QString& path, int items)
{
    return benchGenerate(path, u"SELECT COUNT(*) FROM work_item;"_s, items, [items](sqlite3* db) {
        BenchStatement item(db,
                            "INSERT INTO work_item(id, module, kind, title, status, priority, owner, source, summary, "
                            "created_at, updated_at) VALUES(?, 'ops', 'invoice', ?, ?, ?, 'Remy', 'bench', "
                            "'Pay before the due date', ?, ?);");
        BenchStatement decision(db,
                                "INSERT INTO work_decision(id, module, title, status, proposal, rationale, risk, "
                                "decided_by, created_at, updated_at) VALUES(?, 'ops', ?, 'proposed', 'Approve the "
                                "payment', '', 'money', '', ?, ?);");
        BenchStatement evidence(db,
                                "INSERT INTO work_evidence(id, module, kind, title, source, uri, summary, created_at) "
                                "VALUES(?, 'ops', 'receipt', ?, 'bench', '', '', ?);");
        bool ok = true;
        for (int n = 0; n < items && ok; ++n) {
            const QByteArray number = QByteArray::number(n);
            const QByteArray when
                = QDateTime::fromSecsSinceEpoch(1'765'600'000 - n * 60, Qt::UTC).toString(Qt::ISODate).toLatin1();
            const QByteArray vendor = vendors[n % std::size(vendors)];
            ok = item.text(1, "item:finance:" + number)
                     .text(2, "Invoice " + number + " from " + vendor)
                     .text(3, n % 4 ? "open" : "done")
                     .text(4, n % 3 ? "normal" : "high")
                     .text(5, when)
                     .text(6, when)
                     .step()
                && decision.text(1, "dec:finance:" + number)
                       .text(2, "Pay " + vendor + " invoice " + number)
                       .text(3, when)
                       .text(4, when)
                       .step()
                && evidence.text(1, "ev:finance:" + number).text(2, "Receipt " + number).text(3, when).step();
        }
        return ok;
    });
}

// The Ops finance screen over the 100,000 ops items of the console's data (one in seven an invoice), and over a
// database where the only finance items are 300 behind 100,000 others, so every row is tested: the finance items'
// query alone (target: under 50 ms) and the screen's whole read with its counts, each on a connection of its own as
// the worker has. Baselines: the module's first 200 items, untested, as the screen read them before, and the text of
// every item read once, untested, the least any test of it costs.
QString s_rareFinancePath;
const int rareFinanceItems = 300;

bool generateRareFinance(const QString& path)
{
    const int others = BenchSmoke::scaled(100'000);
    return benchGenerate(path, u"SELECT COUNT(*) FROM work_item;"_s, others + rareFinanceItems, [others](sqlite3* db) {
        BenchStatement item(db,
                            "INSERT INTO work_item(id, module, kind, title, status, priority, owner, source, summary, "
                            "created_at, updated_at) VALUES(?, 'ops', ?, ?, 'open', ?, 'Remy', 'bench', "
                            "'Check the totals against the ledger', ?, ?);");
        bool ok = true;
        for (int n = 0; n < others + rareFinanceItems && ok; ++n) {
            const bool finance = n >= others;
            const QByteArray when
                = QDateTime::fromSecsSinceEpoch(1'765'600'000 - n * 60, Qt::UTC).toString(Qt::ISODate).toLatin1();
            ok = item.text(1, "item:rare:" + QByteArray::number(n))
                     .text(2, finance ? "invoice" : "task")
                     .text(3, "Work item " + QByteArray::number(n) + " with a title long enough to be cut")
                     .text(4, n % 3 ? "normal" : "high")
                     .text(5, when)
                     .text(6, when)
                     .step();
        }
        return ok;
    });
}

void financeItemsQuery(benchmark::State& state)
{
    LocalDB reader(state.range(0) ? s_rareFinancePath : s_path, LocalDB::Schema::Skip);
    qsizetype rows = 0;
    for (auto _ : state)
        rows = WorkQueries(reader)
                   .fetchWorkItemsWithWords(u"ops"_s, OpsRules::financeKeywords(), OpsFinanceController::rowLimit)
                   .size();
    state.counters["rows"] = double(rows);
}
BENCHMARK(financeItemsQuery)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void financeRead(benchmark::State& state)
{
    LocalDB reader(state.range(0) ? s_rareFinancePath : s_path, LocalDB::Schema::Skip);
    OpsFinanceSnapshot snapshot;
    for (auto _ : state)
        snapshot = OpsFinanceController::read(reader);
    state.counters["rows"] = double(snapshot.items.size());
    state.counters["items"] = double(snapshot.counts.items);
}
BENCHMARK(financeRead)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void bareFirstItems(benchmark::State& state)
{
    LocalDB reader(state.range(0) ? s_rareFinancePath : s_path, LocalDB::Schema::Skip);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            WorkQueries(reader).fetchWorkItems(u"ops"_s, std::nullopt, OpsFinanceController::rowLimit));
}
BENCHMARK(bareFirstItems)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// The least any test of the items' text costs: every ops item's kind, title, summary and owner read once, untested.
void bareItemScan(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(state.range(0) ? s_rareFinancePath : s_path).constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* scan = nullptr;
        sqlite3_prepare_v2(db, "SELECT kind, title, summary, owner FROM work_item NOT INDEXED WHERE module='ops';", -1,
                           &scan, nullptr);
        while (sqlite3_step(scan) == SQLITE_ROW) {
            for (int c = 0; c < 4; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(scan, c));
        }
        sqlite3_finalize(scan);
    }
    sqlite3_close(db);
}
BENCHMARK(bareItemScan)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Keystrokes in the finance search, each timed on the GUI thread from the key to the end of the event-loop turns it
// causes (rows go or come back, the counts change, the window is painted): "actu" narrows the table from every
// vendor to one, four backspaces bring them all back. The time is the mean keystroke, the slowest one a counter.
// Argument: 1 over the finance rows, 0 over none (the baseline).
void financeKeystroke(benchmark::State& state)
{
    const QString path = state.range(0) ? s_financePath : s_emptyFinancePath;
    LocalDB db(path);
    OpsFinanceScreen screen(new OpsFinanceController(db, path));
    screen.resize(1320, 820);
    screen.show();
    while (!screen.controller()->loaded())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    BenchStall::settle();
    QLineEdit* field = screen.searchField();
    field->setFocus();
    const QList<int> keys { Qt::Key_A,         Qt::Key_C,         Qt::Key_T,         Qt::Key_U,
                            Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace };
    double slowest = 0;
    for (auto _ : state) {
        double total = 0;
        for (const int key : keys) {
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(field, Qt::Key(key));
            BenchStall::settle();
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            if (qEnvironmentVariableIsSet("PAVONET_BENCH_VERBOSE"))
                std::printf("  \"%s\": %.1f ms\n", qPrintable(field->text()), ms);
            total += ms;
            slowest = std::max(slowest, ms);
        }
        state.SetIterationTime(total / 1e3 / double(keys.size()));
    }
    if (!field->text().isEmpty())
        state.SkipWithError("the search field did not take the keys");
    state.counters["slowest_ms"] = slowest;
    state.counters["rows"] = double(screen.controller()->snapshot().items.size());
}
BENCHMARK(financeKeystroke)
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(20));
} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    BenchPaintApplication app(argc, argv);

    const QString folder = BenchHome::dataFolder();
    s_path = folder + QStringLiteral("/work.db");
    if (!WorkBenchData().ensure(s_path)) {
        qCritical("WorkConsoleBench: cannot generate %s", qPrintable(s_path));
        return 1;
    }
    s_db = std::make_unique<LocalDB>(s_path);
    s_financePath = home.filePath(u"finance.db"_s);
    s_emptyFinancePath = home.filePath(u"finance-empty.db"_s);
    s_rareFinancePath = folder + QStringLiteral("/finance-rare.db");
    if (!generateFinance(s_financePath, financeItems) || !generateFinance(s_emptyFinancePath, 0)
        || !generateRareFinance(s_rareFinancePath)) {
        qCritical("WorkConsoleBench: cannot generate the finance databases");
        return 1;
    }
    const auto financeName = [](int rows) {
        return "financeKeystroke/" + std::to_string(rows) + "/iterations:" + std::to_string(BenchSmoke::iterations(20))
            + "/manual_time";
    };

    const int status = BenchRatio::runAndPrint(argc, argv,
                                               { { "tickRead", "bareReadOfTheTick" },
                                                 { "tickReadBusyContext", "bareReadOfTheBusyTick" },
                                                 { "tabSwitch/iterations:5/manual_time", "tickGuiUnchanged" },
                                                 { financeName(1), financeName(0) },
                                                 { "financeItemsQuery/0", "bareFirstItems/0" },
                                                 { "financeItemsQuery/1", "bareFirstItems/1" },
                                                 { "financeItemsQuery/0", "bareItemScan/0" },
                                                 { "financeItemsQuery/1", "bareItemScan/1" } });
    if (s_switch > 0)
        std::printf("ratio slowest first showing of a tab / mean switch to a tab shown before = %.2f (target: first "
                    "showing under 100 ms)\n",
                    s_firstShowing / s_switch);
    s_db.reset();
    return status;
}
