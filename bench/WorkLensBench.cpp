// Opening the CX work lens as the shell does: its surface and controller made over a database of 30,000 CX work
// items and a full glance of client conversations, and put into the shown window in place of the last screen, timed
// from the making to the paint of the first frame with its work rows. The baseline is the lens's read of the same rows,
// bare on a connection of its own. Also the longest stall of the GUI thread while switching to the CX area and away,
// with one work item whose status is 1 MB, against the same switches with short statuses.

#include "BenchHome.h"
#include "BenchPaint.h"
#include "BenchRatio.h"
#include "BenchSmoke.h"
#include "BenchStall.h"
#include "WorkBenchData.h"

#include "base/Scheduler.h"
#include "db/LocalDB.h"
#include "ui/StatusPill.h"
#include "work/lens/WorkLensController.h"
#include "work/lens/WorkLensSurface.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {
using namespace Qt::StringLiterals;

using Paint = BenchPaintApplication;

QString s_path;
std::unique_ptr<LocalDB> s_db;
std::map<std::string, double> s_p95;

// The application's window, shown once: an area's screen is made into it and taken out again as the shell does.
// It first shows a screen with a text field, as the application opens on its inbox: the font database and the first
// field's set-up are the process's, paid before any area is opened.
struct Window
{
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    QWidget* screen = nullptr;
    QPointer<QWidget> dropped;

    Window()
    {
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(1320, 820);
        auto* first = new QLineEdit(u"Search"_s, &window);
        first->setStyleSheet(u"background: transparent;"_s);
        show(first);
        if (Paint::instance()->timeToPaint([first](QObject* painted) { return painted == first; },
                                           [this] { window.show(); })
            < 0)
            qFatal("WorkLensBench: the window was not painted within 20 s");
    }

    void show(QWidget* next)
    {
        if (screen) {
            layout->removeWidget(screen);
            screen->hide();
            screen->deleteLater();
            dropped = screen;
        }
        screen = next;
        layout->addWidget(screen, 1);
    }

    // Runs the event loop until the screen taken out last is deleted, so its deletion is not timed with the next one.
    void settle()
    {
        if (!Paint::until([this] { return dropped.isNull(); }))
            qFatal("WorkLensBench: a screen taken out of the window was not deleted within 20 s");
    }
};

void openLens(benchmark::State& state)
{
    Window window;
    const QList<double> samples = Paint::samplePaints(
        state, "no work row was painted within 20 s",
        [&window] {
            return Paint::instance()->timeToPaint(
                [](QObject* painted) { return painted->objectName().startsWith(u"item:bench:"_s); },
                [&window] {
                    window.show(new WorkLensSurface(
                        new WorkLensController(WorkLens::Cx, *s_db, s_path, nullptr, nullptr, Scheduler::system()),
                        &window.window));
                });
        },
        [&window] {
            // Away to another area and back, as the user goes.
            window.show(new QWidget(&window.window));
            window.settle();
        });
    s_p95["open work lens"] = Paint::report(state, "open work lens", samples);
    // The first opening also pays what the process does once: the lens's fonts, glyphs and icons, its first worker.
    if (!samples.isEmpty())
        std::printf("first opening of the lens %.1f ms\n", samples.constFirst());
}
BENCHMARK(openLens)->UseManualTime()->Iterations(BenchSmoke::iterations(40))->Unit(benchmark::kMillisecond);

// Baseline: the lens's rows read bare, on a connection of its own as its worker does.
void bareLensRead(benchmark::State& state)
{
    s_p95["bare lens read"] = Paint::timed(state, "bare lens read", [] {
        LocalDB reader(s_path, LocalDB::Schema::Skip);
        benchmark::DoNotOptimize(WorkLensController::read(reader, WorkLens::Cx));
    });
}
BENCHMARK(bareLensRead)->UseManualTime()->Iterations(BenchSmoke::iterations(40))->Unit(benchmark::kMillisecond);

// A copy of the file where the first work item the lens shows has a status of 1 MB, as one agent tool may write.
QString s_hugeStatusPath;
const QString hugeStatusHead = u"waiting on the vendor: "_s;

bool writeHugeStatus(const QString& path)
{
    LocalDB db(path);
    WorkLensController lens(WorkLens::Cx, db, path, nullptr, nullptr, Scheduler::system());
    while (!lens.loaded())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const QStringList groups = lens.groupedWorkKeys();
    if (groups.isEmpty() || lens.groupItems(groups.first()).isEmpty())
        return false;
    const QString status = hugeStatusHead + u"the invoice is disputed, "_s.repeated(1024 * 1024 / 25);
    return db.run(u"UPDATE work_item SET status=? WHERE id=?;"_s,
                  { status, lens.groupItems(groups.first()).first().id });
}

// Switching to the CX area and away, as the shell does: the area's screen is made anew into the window at each
// switch, shown until its work rows are painted (the one with the 1 MB status among them), and dropped when another
// area shows. Argument: 1 over the copy with the 1 MB status, 0 over the file as generated, every status short (the
// baseline). The time is the longest the GUI thread's event loop stood still during one switch there and back; the
// counters the longest over all switches, and the most processor time the GUI thread spent within one stall.
void switchToCx(benchmark::State& state)
{
    const bool huge = state.range(0) != 0;
    const QString& path = huge ? s_hugeStatusPath : s_path;
    LocalDB db(path);
    Window window;
    double busiest = 0;
    double worst = 0;
    for (auto _ : state) {
        StallProbe probe;
        const double ms = Paint::instance()->timeToPaint(
            [huge](QObject* painted) {
                if (!huge)
                    return painted->objectName().startsWith(u"item:bench:"_s);
                const auto* pill = qobject_cast<const StatusPill*>(painted);
                return pill && pill->text().startsWith(hugeStatusHead);
            },
            [&] {
                window.show(new WorkLensSurface(
                    new WorkLensController(WorkLens::Cx, db, path, nullptr, nullptr, Scheduler::system()),
                    &window.window));
            });
        if (ms < 0) {
            state.SkipWithError(huge ? "the work item with the 1 MB status was not painted within 20 s"
                                     : "no work row was painted within 20 s");
            break;
        }
        window.show(new QWidget(&window.window));
        window.settle();
        busiest = std::max(busiest, probe.worstBusy());
        worst = std::max(worst, probe.worst());
        state.SetIterationTime(probe.worst() / 1e3);
    }
    state.counters["worst_ms"] = worst;
    state.counters["busiest_ms"] = busiest;
    state.SetLabel(state.range(0) ? "one 1 MB status" : "short statuses");
}
BENCHMARK(switchToCx)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(10))
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    BenchPaintApplication app(argc, argv);

    const QString folder = BenchHome::dataFolder();
    s_path = folder + u"/work-cx-30k-chats.db"_s;
    if (!WorkBenchData::cxLens().ensure(s_path)) {
        qCritical("WorkLensBench: cannot generate %s", qPrintable(s_path));
        return 1;
    }
    s_db = std::make_unique<LocalDB>(s_path);
    // The lens's conversations: a full glance of client chats, each with its last message.
    QString workspace = s_db->activeWorkspaceId();
    workspace.replace(u'\'', u"''"_s);
    const int conversations = BenchSmoke::scaled(WorkLensController::glanceLimit);
    if (!s_db->exec(uR"(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT OR IGNORE INTO unified_conversation(id, workspace_id, channel, external_id, title, last_ts, unread)
SELECT 'conv:bench:' || i, '%2', CASE i % 3 WHEN 0 THEN 'whatsapp' WHEN 1 THEN 'email' ELSE 'telegram' END,
       'ext-' || i, 'Client contact ' || i, 1700000000000 - i * 60000, i % 4 = 0 FROM n;)"_s.arg(conversations - 1)
                        .arg(workspace))
        || !s_db->exec(uR"(INSERT OR IGNORE INTO unified_message(id, workspace_id, conversation_id, direction, body, ts)
SELECT 'msg:' || id, workspace_id, id, 'in', 'Could you send the signed order form before Friday?', last_ts
FROM unified_conversation WHERE id LIKE 'conv:bench:%';)"_s)) {
        qCritical("WorkLensBench: cannot add the conversations to %s", qPrintable(s_path));
        return 1;
    }
    s_hugeStatusPath = home.filePath(u"work-cx-huge-status.db"_s);
    // Copied through SQLite: the conversations above may still be in the log beside the file.
    if (!s_db->run(u"VACUUM INTO ?;"_s, { s_hugeStatusPath }) || !writeHugeStatus(s_hugeStatusPath)) {
        qCritical("WorkLensBench: cannot write the 1 MB status into %s", qPrintable(s_hugeStatusPath));
        return 1;
    }
    const std::string switches = "/iterations:" + std::to_string(BenchSmoke::iterations(10)) + "/manual_time";
    const int code
        = BenchRatio::runAndPrint(argc, argv,
                                  { { "openLens/iterations:40/manual_time", "bareLensRead/iterations:40/manual_time" },
                                    { "switchToCx/1" + switches, "switchToCx/0" + switches } });
    if (s_p95["bare lens read"] > 0)
        std::printf("ratio open work lens p95 / bare lens read p95 = %.2f (target: open under 50 ms)\n",
                    s_p95["open work lens"] / s_p95["bare lens read"]);
    s_db.reset();
    return code;
}
