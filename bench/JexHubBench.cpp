// Typing in the search of the assistant hub's list modules (Flows, Agents, Knowledge) as a user does: ten letters,
// one key at a time into the search field of the module's screen, each followed by the read of its worker, which
// searches the tables, and the event-loop turns it causes (the rows that stop matching go, the count changes, the
// window is laid out and painted). The figure is the
// processor time of the whole process over the ten letters; the baseline is the same ten letters over a module with
// no rows at all, in this same run. Counters: the wall time of the ten letters, the slowest letter, and the slowest
// emptying of the search (every row coming back), which is not timed.

#include "BenchHome.h"
#include "BenchRatio.h"
#include "BenchSmoke.h"
#include "BenchSql.h"
#include "BenchStall.h"

#include "db/LocalDB.h"
#include "hub/AgentsScreen.h"
#include "hub/FlowsScreen.h"
#include "hub/JexListScreenView.h"
#include "hub/JexSectionHeader.h"
#include "hub/KnowledgeScreen.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <memory>
#include <string>

namespace {
using namespace Qt::StringLiterals;

// Rows of each kind in the full database: more than a module reads, so every module shows as many as it can.
const int rowCount = BenchSmoke::scaled(300);
// Ten letters that narrow the rows step by step: each row carries one of the words below.
const QString typed = u"automation"_s;
const char* const words[] = { "audit", "author", "automatic", "automaton", "automation" };

QString s_fullPath;
QString s_emptyPath;

enum Module { Flows, Agents, Knowledge };
const char* const moduleNames[] = { "flows", "agents", "knowledge" };

QByteArray iso(int secondsAgo)
{
    return QDateTime::fromSecsSinceEpoch(1'765'600'000 - secondsAgo, Qt::UTC).toString(Qt::ISODate).toLatin1();
}

// The assistant hub's rows: flow items, agents and evidence, each with one of the words in its title or name.
bool generate(const QString& path, int rows)
{
    return benchGenerate(path, u"SELECT COUNT(*) FROM work_item WHERE module='jex';"_s, rows, [rows](sqlite3* db) {
        bool ok = true;
        BenchStatement item(db,
                            "INSERT INTO work_item(id, module, kind, title, status, priority, owner, source, summary, "
                            "created_at, updated_at) VALUES(?, 'jex', 'flow', ?, ?, 'normal', 'Remy', 'jex-hub', ?, "
                            "?, ?);");
        BenchStatement agent(db,
                             "INSERT INTO work_agent(id, module, name, tool, role, status, current_task, created_at, "
                             "updated_at) VALUES(?, 'jex', ?, 'codex', ?, ?, ?, ?, ?);");
        BenchStatement evidence(db,
                                "INSERT INTO work_evidence(id, module, kind, title, source, uri, summary, created_at) "
                                "VALUES(?, 'jex', 'note', ?, 'crawler', '', ?, ?);");
        for (int n = 0; n < rows && ok; ++n) {
            const QByteArray number = QByteArray::number(n);
            const QByteArray word = words[n % std::size(words)];
            ok = item.text(1, "item:bench:" + number)
                     .text(2, "Review the " + word + " flow " + number)
                     .text(3, n % 3 ? "open" : "done")
                     .text(4, "Nightly sync of the " + word + " queue, checked before the trigger fires")
                     .text(5, iso(n * 60))
                     .text(6, iso(n * 60))
                     .step()
                && agent.text(1, "agent:bench:" + number)
                       .text(2, word + " agent " + number)
                       .text(3, "reviewer")
                       .text(4, n % 2 ? "live" : "ready")
                       .text(5, "Check the " + word + " queue")
                       .text(6, iso(n * 60))
                       .text(7, iso(n * 60))
                       .step()
                && evidence.text(1, "ev:bench:" + number)
                       .text(2, "Notes on the " + word + " run " + number)
                       .text(3, "What the " + word + " run found")
                       .text(4, iso(n * 60))
                       .step();
        }
        return ok;
    });
}

JexListScreenController* makeModule(Module module, LocalDB& db, const QString& path)
{
    switch (module) {
    case Flows:
        return new FlowsScreen(db, path, nullptr);
    case Agents:
        return new AgentsScreen(db, path, nullptr);
    case Knowledge:
        return new KnowledgeScreen(db, path, nullptr);
    }
    return nullptr;
}

// One key, and all it causes: the module's read for the new text, and the turns that show it.
void typeKey(JexListScreenView& view, QLineEdit* field, Qt::Key key)
{
    QSignalSpy read(view.controller(), &JexListScreenController::changed);
    const QString before = field->text();
    QTest::keyClick(field, key);
    while (field->text() != before && read.isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    BenchStall::settle();
}

// The argument pair: the module, and the rows in its database (0: none).
void typeTenLetters(benchmark::State& state)
{
    const auto module = Module(state.range(0));
    const QString path = state.range(1) > 0 ? s_fullPath : s_emptyPath;
    LocalDB db(path);
    JexListScreenView view(makeModule(module, db, path));
    view.resize(1320, 820);
    view.show();
    while (!view.controller()->loaded())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    BenchStall::settle();
    QLineEdit* field = view.header()->searchField();
    field->setFocus();
    double wallMs = 0;
    double slowestKeyMs = 0;
    double clearMs = 0;
    for (auto _ : state) {
        // The search emptied as a user does, untimed: every row comes back (its own counter).
        QElapsedTimer clearing;
        clearing.start();
        field->selectAll();
        typeKey(view, field, Qt::Key_Backspace);
        clearMs = std::max(clearMs, double(clearing.nsecsElapsed()) / 1e6);
        const qint64 cpu = BenchStall::processCpuNs();
        QElapsedTimer wall;
        wall.start();
        for (const QChar letter : typed) {
            const qint64 keyStart = wall.nsecsElapsed();
            typeKey(view, field, Qt::Key(letter.toUpper().unicode()));
            slowestKeyMs = std::max(slowestKeyMs, double(wall.nsecsElapsed() - keyStart) / 1e6);
            if (qEnvironmentVariableIsSet("PAVONET_BENCH_VERBOSE"))
                std::printf("  %s: %.1f ms\n", qPrintable(field->text()), double(wall.nsecsElapsed() - keyStart) / 1e6);
        }
        wallMs = std::max(wallMs, double(wall.nsecsElapsed()) / 1e6);
        state.SetIterationTime(double(BenchStall::processCpuNs() - cpu) / 1e9);
    }
    if (field->text() != typed)
        state.SkipWithError("the search field did not take the letters");
    state.counters["wall_ms"] = wallMs;
    state.counters["slowest_key_ms"] = slowestKeyMs;
    state.counters["clear_ms"] = clearMs;
    state.SetLabel(std::string(moduleNames[module]) + (state.range(1) > 0 ? ", full" : ", no rows"));
}
BENCHMARK(typeTenLetters)
    ->ArgsProduct({ { Flows, Agents, Knowledge }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(10));

std::string caseName(Module module, bool full)
{
    return "typeTenLetters/" + std::to_string(int(module)) + "/" + (full ? "1" : "0")
        + "/iterations:" + std::to_string(BenchSmoke::iterations(10)) + "/manual_time";
}
} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    QApplication app(argc, argv);
    s_fullPath = home.filePath(u"hub.db"_s);
    s_emptyPath = home.filePath(u"hub-empty.db"_s);
    if (!generate(s_fullPath, rowCount) || !generate(s_emptyPath, 0)) {
        qCritical("JexHubBench: cannot generate the databases");
        return 1;
    }
    std::printf("%d rows of each kind; the figure is the processor time of the ten letters (target for Flows: under "
                "500 ms)\n",
                rowCount);
    return BenchRatio::runAndPrint(argc, argv,
                                   { { caseName(Flows, true), caseName(Flows, false) },
                                     { caseName(Agents, true), caseName(Agents, false) },
                                     { caseName(Knowledge, true), caseName(Knowledge, false) } });
}
