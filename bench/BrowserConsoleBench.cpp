#include "BenchHome.h"
#include "BenchRatio.h"
#include "BenchSmoke.h"

#include "browserqa/ChromiumBrowserController.h"
#include "db/LocalDB.h"
#include "dev/browser/DevBrowserPanel.h"
#include "dev/browser/DevBrowserTab.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "doubles/DevToolsPeer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <memory>

// The DEV Browser tab while the page it drives floods its console: one huge message, one call of 100,000 arguments,
// a call whose one argument is a large array, then errors logged in a loop; DEV left while such a message is read;
// and Create Bug Task with the page's problems at their most.
// The fake browser runs on a thread of its own, so what is timed is the GUI thread's work only: the longest the
// event loop stood still while the messages arrived and were shown (a 1 ms timer measures it). The 64 MB case also
// reports the application's memory: its resident size before the message plus the most it grew while receiving.
namespace {
using namespace Qt::StringLiterals;

const QString pageId = u"P1"_s;

QByteArray consoleErrorBytes(const QString& text)
{
    const QJsonObject message { { u"method"_s, u"Runtime.consoleAPICalled"_s },
                                { u"params"_s,
                                  QJsonObject {
                                      { u"type"_s, u"error"_s },
                                      { u"args"_s, QJsonArray { QJsonObject { { u"value"_s, text } } } } } } };
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

QString consoleError(const QString& text)
{
    return QString::fromUtf8(consoleErrorBytes(text));
}

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMB(QByteArrayView field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field) && line.size() > field.size() && line[field.size()] == ':')
            return line.sliced(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// The peak resident size starts again from the current one.
void resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A fake browser on its own thread, and the Browser tab of a workspace whose browser drives it.
class ConsoleFlood final
{
public:
    ConsoleFlood()
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        onPeer([this] {
            m_peer = new DevToolsPeer;
            m_peer->start();
            m_peer->answerNewPage(pageId);
            m_port = m_peer->port();
        });
        m_db = std::make_unique<LocalDB>(m_data.filePath(u"bench.db"_s));
        // The project Create Bug Task files to.
        if (!m_db->exec(u"INSERT INTO project(id, slug, name, priority, updated_at) VALUES"
                        "('p1', 'one', 'One', 1, '2026-01-01T00:00:00Z');"_s))
            qWarning("ConsoleFlood: the project could not be written; Create Bug Task files nothing");
        ChromiumBrowserController::Options options;
        options.port = m_port;
        options.executables = {};
        options.dataFolder = m_data.path();
        m_controller = std::make_unique<DevWorkspaceController>(
            WorkConsoleContext::dev(),
            DevWorkspaceDependencies { m_db.get(), m_data.filePath(u"bench.db"_s), nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, options });
        m_panel = std::make_unique<DevBrowserPanel>(m_controller.get());
        m_panel->resize(1100, 900);
        m_panel->show();
        m_controller->appeared();
        waitFor([this] { return !m_controller->refreshRunning() && DevBrowserTab(*m_controller).hasProject(); });
        m_controller->browser()->open(u"http://127.0.0.1:1/app"_s);
        waitFor([this] {
            bool connected = false;
            onPeer([&] { connected = m_peer->connected(pageId); });
            return connected;
        });
        settle();
    }

    ~ConsoleFlood()
    {
        close();
        onPeer([this] { delete m_peer; });
        m_thread.quit();
        m_thread.wait();
    }

    // Closes the Browser tab and its workspace, as leaving DEV does: the seconds the GUI thread spent in it.
    double close()
    {
        QElapsedTimer closing;
        closing.start();
        m_panel.reset();
        m_controller.reset();
        return double(closing.nsecsElapsed()) / 1e9;
    }

    // Sends the message from the fake browser and comes back once it is written to the connection, without waiting
    // for it to be read.
    void send(const QByteArray& message)
    {
        onPeer([&] { m_peer->pushBinary(pageId, message); });
    }

    // Create Bug Task for the project, as the sheet presses it: the longest stand-still of the GUI thread until the
    // bug is filed.
    double fileBug()
    {
        std::optional<Result<void>> filed;
        return longestStall(
            [&] {
                m_controller->updateState([](DevWorkspaceState& state) { state.browserBugTitle = u"Broken"_s; });
                DevBrowserTab(*m_controller).submitBug([&filed](const Result<void>& result) { filed = result; });
            },
            [&] { return filed.has_value(); }, false);
    }

    // The longest stand-still of the GUI thread, in seconds, from sending `messages` until the last one is shown.
    double longestStall(const QStringList& messages, const QString& last)
    {
        return longestStall(
            [&] {
                for (const QString& message : messages)
                    m_peer->pushText(pageId, message);
            },
            last);
    }

    // The same for a message sent as UTF-8 bytes in a binary frame (the controller reads both alike), so the fake
    // browser holds no UTF-16 copy of it.
    double longestStall(const QByteArray& message, const QString& last)
    {
        return longestStall([&] { m_peer->pushBinary(pageId, message); }, last);
    }

    double longestStall(const std::function<void()>& push, const QString& last)
    {
        return longestStall(
            push,
            [&] {
                const QList<BrowserConsoleEvent>& events = m_controller->browser()->consoleEvents();
                return !events.isEmpty() && events.first().text.startsWith(last);
            },
            true);
    }

    // `work` runs on the fake browser's thread, or on the GUI thread's next turn.
    double longestStall(const std::function<void()>& work, const std::function<bool()>& done, bool onPeerThread)
    {
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
            longest = std::max(longest, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        sinceTick.start();
        probe.start();
        // Not waited for: the GUI thread must not stand still while the fake browser writes.
        QMetaObject::invokeMethod(onPeerThread ? &m_anchor : m_panel.get(), work, Qt::QueuedConnection);
        waitFor(done);
        settle();
        longest = std::max(longest, sinceTick.nsecsElapsed());
        return double(longest) / 1e9;
    }

private:
    void onPeer(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(&m_anchor, work, Qt::BlockingQueuedConnection);
    }

    static void waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 120'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }

    // The coalesced redraws of what arrived, and their painting.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        m_panel->repaint();
    }

    QTemporaryDir m_data;
    QThread m_thread;
    QObject m_anchor;
    DevToolsPeer* m_peer = nullptr;
    quint16 m_port = 0;
    std::unique_ptr<LocalDB> m_db;
    std::unique_ptr<DevWorkspaceController> m_controller;
    std::unique_ptr<DevBrowserPanel> m_panel;
};

ConsoleFlood* s_flood = nullptr;
int s_round = 0;

// One console error of the argument's size in KB.
void oneMessage(benchmark::State& state)
{
    for (auto _ : state) {
        const QString text = u"round %1 "_s.arg(++s_round) + QString(state.range(0) * 1024, u'x');
        state.SetIterationTime(s_flood->longestStall({ consoleError(text) }, text.left(100)));
    }
}
BENCHMARK(oneMessage)
    ->Arg(4)
    ->Arg(4 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(3));

// Console errors of the argument's size in MB, each carried with the application's memory while it arrived.
void hugeMessage(benchmark::State& state)
{
    double appMB = 0;
    for (auto _ : state) {
        const double before = statusMB("VmRSS");
        const QString head = u"round %1 "_s.arg(++s_round);
        QByteArray message = consoleErrorBytes(head + u"HUGE"_s);
        // The text grows in place within the JSON bytes: no UTF-16 copy of 64 MB is made here.
        message.insert(message.indexOf("HUGE"), QByteArray(state.range(0) * 1024 * 1024, 'x'));
        resetPeak();
        const double atReset = statusMB("VmRSS");
        state.SetIterationTime(s_flood->longestStall(message, head));
        appMB = std::max(appMB, before + statusMB("VmHWM") - atReset);
    }
    state.counters["app_MB"] = appMB;
}
BENCHMARK(hugeMessage)
    ->Arg(BenchSmoke::scaled(64))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(3));

// One console error with the argument's number of arguments.
void manyArguments(benchmark::State& state)
{
    for (auto _ : state) {
        const QString head = u"arguments %1"_s.arg(++s_round);
        QJsonArray args { QJsonObject { { u"value"_s, head } } };
        for (qint64 n = 0; n < state.range(0); ++n)
            args.append(QJsonObject { { u"value"_s, QString::number(n) } });
        const QJsonObject message { { u"method"_s, u"Runtime.consoleAPICalled"_s },
                                    { u"params"_s, QJsonObject { { u"type"_s, u"error"_s }, { u"args"_s, args } } } };
        state.SetIterationTime(s_flood->longestStall(QJsonDocument(message).toJson(QJsonDocument::Compact), head));
    }
}
BENCHMARK(manyArguments)
    ->Arg(10)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(3));

// A console error whose one argument is an array of the argument's size in MB (a round's name, then zeros), each
// carried with the application's memory while it arrived.
QByteArray arrayMessage(const QString& head, qint64 megabytes)
{
    // In the order the browser writes its members, the call's type before its arguments: a message cut after its
    // first 262,144 values keeps the type, as a real one does.
    QByteArray message
        = R"({"method":"Runtime.consoleAPICalled","params":{"type":"error","args":[{"value":"ARRAY"}]}})";
    QByteArray array = "[\"" + head.toUtf8() + '"';
    array.reserve(megabytes * 1024 * 1024 + 64);
    while (array.size() < megabytes * 1024 * 1024)
        array += ",0";
    array += ']';
    return message.replace("\"ARRAY\"", array);
}

void arrayArgument(benchmark::State& state)
{
    double appMB = 0;
    for (auto _ : state) {
        const double before = statusMB("VmRSS");
        const QString head = u"array %1"_s.arg(++s_round);
        const QByteArray message = arrayMessage(head, state.range(0));
        resetPeak();
        const double atReset = statusMB("VmRSS");
        state.SetIterationTime(s_flood->longestStall(message, u"[\""_s + head));
        appMB = std::max(appMB, before + statusMB("VmHWM") - atReset);
    }
    state.counters["app_MB"] = appMB;
}
BENCHMARK(arrayArgument)
    ->Arg(BenchSmoke::scaled(10))
    ->Arg(BenchSmoke::scaled(60, 2))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(3));

// Leaving DEV while the Browser tab's connection reads and parses a console error with an array of the argument's
// size in MB: the GUI thread's time in closing it.
void closeWhileParsing(benchmark::State& state)
{
    for (auto _ : state) {
        ConsoleFlood flood;
        flood.send(arrayMessage(u"closing"_s, state.range(0)));
        // Long enough for the connection to be reading it; its parse takes seconds without a bound.
        QElapsedTimer reading;
        reading.start();
        while (reading.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        state.SetIterationTime(flood.close());
    }
}
BENCHMARK(closeWhileParsing)
    ->Arg(BenchSmoke::scaled(60))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(3));

// Create Bug Task with the page's problems at their most (60 console errors and 60 failed requests) of the
// argument's size in KB each.
void createBugTask(benchmark::State& state)
{
    const QString big(state.range(0) * 1024, u'x');
    QStringList messages;
    for (int n = 0; n < 60; ++n) {
        messages << consoleError(u"problem %1 "_s.arg(n) + big);
        messages << QString::fromUtf8(
            QJsonDocument(
                QJsonObject {
                    { u"method"_s, u"Network.loadingFailed"_s },
                    { u"params"_s, QJsonObject { { u"requestId"_s, QString::number(n) }, { u"errorText"_s, big } } } })
                .toJson(QJsonDocument::Compact));
    }
    messages << consoleError(u"problems in"_s);
    s_flood->longestStall(messages, u"problems in"_s);
    for (auto _ : state)
        state.SetIterationTime(s_flood->fileBug());
}
BENCHMARK(createBugTask)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(3));

// The argument's number of short console errors, logged in a loop.
void errorLoop(benchmark::State& state)
{
    for (auto _ : state) {
        const QString round = u"loop %1 "_s.arg(++s_round);
        QStringList messages;
        for (qint64 n = 0; n < state.range(0); ++n)
            messages << consoleError(round + QString::number(n));
        state.SetIterationTime(s_flood->longestStall(messages, round + QString::number(state.range(0) - 1)));
    }
}
BENCHMARK(errorLoop)
    ->Arg(10)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(3));
} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    QApplication app(argc, argv);
    ConsoleFlood flood;
    s_flood = &flood;
    BenchRatio::runAndPrint(
        argc, argv,
        { { "oneMessage/4096/iterations:3/manual_time", "oneMessage/4/iterations:3/manual_time" },
          { "hugeMessage/64/iterations:3/manual_time", "oneMessage/4/iterations:3/manual_time" },
          { "manyArguments/100000/iterations:3/manual_time", "manyArguments/10/iterations:3/manual_time" },
          { "errorLoop/10000/iterations:3/manual_time", "errorLoop/10/iterations:3/manual_time" },
          { "arrayArgument/10/iterations:3/manual_time", "oneMessage/4/iterations:3/manual_time" },
          { "createBugTask/8/iterations:3/manual_time", "createBugTask/1/iterations:3/manual_time" } });
    s_flood = nullptr;
    return 0;
}
