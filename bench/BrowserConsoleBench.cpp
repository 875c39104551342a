#include "BenchHome.h"
#include "BenchRatio.h"
#include "BenchSmoke.h"

#include "browserqa/ChromiumBrowserController.h"
#include "db/LocalDB.h"
#include "dev/DevBrowserPanel.h"
#include "dev/DevWorkspaceController.h"
#include "doubles/DevToolsPeer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <memory>

// The DEV Browser tab while the page it drives floods its console: one huge message, then errors logged in a loop.
// The fake browser runs on a thread of its own, so what is timed is the GUI thread's work only: the longest the
// event loop stood still while the messages arrived and were shown (a 1 ms timer measures it).
namespace {
using namespace Qt::StringLiterals;

const QString pageId = u"P1"_s;

QString consoleError(const QString& text)
{
    const QJsonObject message { { u"method"_s, u"Runtime.consoleAPICalled"_s },
                                { u"params"_s,
                                  QJsonObject {
                                      { u"type"_s, u"error"_s },
                                      { u"args"_s, QJsonArray { QJsonObject { { u"value"_s, text } } } } } } };
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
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
        m_controller->browser()->open(u"http://127.0.0.1:1/app"_s);
        waitFor([this] {
            bool connected = false;
            onPeer([&] { connected = m_peer->page(pageId) && m_peer->page(pageId)->socket; });
            return connected;
        });
        settle();
    }

    ~ConsoleFlood()
    {
        m_panel.reset();
        m_controller.reset();
        onPeer([this] { delete m_peer; });
        m_thread.quit();
        m_thread.wait();
    }

    // The longest stand-still of the GUI thread, in seconds, from sending `messages` until the last one is shown.
    double longestStall(const QStringList& messages, const QString& last)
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
        onPeer([&] {
            for (const QString& message : messages)
                m_peer->pushText(pageId, message);
        });
        waitFor([&] {
            const QList<BrowserConsoleEvent>& events = m_controller->browser()->consoleEvents();
            return !events.isEmpty() && events.first().text.startsWith(last);
        });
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
          { "errorLoop/10000/iterations:3/manual_time", "errorLoop/10/iterations:3/manual_time" } });
    s_flood = nullptr;
    return 0;
}
