#include "BenchHome.h"
#include "BenchRatio.h"
#include "BenchSmoke.h"
#include "BenchStall.h"

#include "browserqa/ChromiumBrowserController.h"
#include "browserqa/DevToolsFrameReader.h"
#include "doubles/DevToolsPeer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cstdio>
#include <memory>

// The live view's bytes: 100 MB of screencast frames, each a 1280 x 800 JPEG as the browser sends them, from the
// tests' fake browser on a thread of its own, over the pipe of a browser Pavonet launched and over the page socket of
// one found on the port. Times the GUI thread's processor time from the first frame sent to the last one shown, and
// prints its longest stall (wall time, and the processor time within it), against the same number of tiny frames.
// Also the frame reader alone, on the same frames: the bytes per second it cuts and parses.
namespace {
using namespace Qt::StringLiterals;

const QString pageId = u"P1"_s;
const qint64 screencastBytes = BenchSmoke::scaled<qint64>(100 * 1024 * 1024);

// A busy 1280 x 800 picture at the screencast's quality: about as large as a browser's frames of a real page.
QString largeFrame()
{
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QRandomGenerator random(72);
    for (int i = 0; i < 2000; ++i) {
        painter.fillRect(random.bounded(1280), random.bounded(800), random.bounded(4, 120), random.bounded(2, 30),
                         QColor::fromHsv(random.bounded(360), random.bounded(40, 255), random.bounded(80, 255)));
    }
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 72);
    return QString::fromLatin1(jpeg.toBase64());
}

struct Figures
{
    double guiSeconds = 0;
    double worstStallMs = 0;
    double worstBusyMs = 0;
};

// A controller on the GUI thread connected to a page of the fake browser, over the pipe or the port.
class Screencast final
{
public:
    explicit Screencast(bool overPipe)
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        ChromiumBrowserController::Options options;
        options.dataFolder = m_data.path();
        options.executables = {};
        onPeer([this, overPipe, &options] {
            m_peer = new DevToolsPeer;
            m_peer->start();
            m_peer->answerNewPage(pageId);
            options.port = m_peer->port();
            if (overPipe && m_peer->startPipe()) {
                options.port = 1; // nothing answers there, so the browser is launched
                options.executables = { DevToolsPeer::relayProgram() };
                options.extraArguments = { m_peer->relayArgument() };
            }
        });
        m_browser = std::make_unique<ChromiumBrowserController>(options);
        m_browser->open(u"http://127.0.0.1:1/app"_s);
        waitFor([this] {
            bool connected = false;
            onPeer([&] { connected = m_peer->connected(pageId); });
            return connected;
        });
    }

    ~Screencast()
    {
        m_browser.reset();
        onPeer([this] { delete m_peer; });
        m_thread.quit();
        m_thread.wait();
    }

    // Played twice: once for the GUI thread's processor time, with nothing else waking it, and once with the stall
    // probe, whose timer costs a little of that time itself.
    Figures play(const QString& data, int count)
    {
        Figures figures;
        const qint64 cpuBefore = BenchStall::threadCpuNs();
        push(data, count);
        figures.guiSeconds = double(BenchStall::threadCpuNs() - cpuBefore) / 1e9;
        StallProbe probe;
        push(data, count);
        figures.worstStallMs = probe.worst();
        figures.worstBusyMs = probe.worstBusy();
        return figures;
    }

private:
    void push(const QString& data, int count)
    {
        qint64 shown = 0;
        const QMetaObject::Connection counting = QObject::connect(
            m_browser.get(), &ChromiumBrowserController::frameImageChanged, m_browser.get(), [&] { ++shown; });
        // Not waited for: the GUI thread must not stand still while the fake browser writes.
        QMetaObject::invokeMethod(
            &m_anchor, [this, frame = DevToolsPeer::frame(1, data), count] { m_peer->push(pageId, frame, count); },
            Qt::QueuedConnection);
        waitFor([&] { return shown >= count; });
        QObject::disconnect(counting);
    }

    void onPeer(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(&m_anchor, work, Qt::BlockingQueuedConnection);
    }

    // Sleeps between events, so the wait itself costs the GUI thread nothing measurable; the timer only wakes it to
    // look when nothing else does.
    static void waitFor(const std::function<bool()>& done)
    {
        QTimer wake;
        wake.start(200);
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 300'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!done()) {
            std::fprintf(stderr, "bench_browser_screencast: the frames did not all arrive\n");
            std::exit(1);
        }
    }

    QTemporaryDir m_data;
    QThread m_thread;
    QObject m_anchor;
    DevToolsPeer* m_peer = nullptr;
    std::unique_ptr<ChromiumBrowserController> m_browser;
};

QString s_large;
QString s_tiny;

// Frames over the pipe (argument 1) or the port (0): 100 MB of large ones, or as many tiny ones.
void screencast(benchmark::State& state, bool large)
{
    Screencast session(state.range(0) == 1);
    const int count = int(std::max<qint64>(1, screencastBytes / s_large.size()));
    Figures worst;
    for (auto _ : state) {
        const Figures figures = session.play(large ? s_large : s_tiny, count);
        state.SetIterationTime(figures.guiSeconds);
        worst.worstStallMs = std::max(worst.worstStallMs, figures.worstStallMs);
        worst.worstBusyMs = std::max(worst.worstBusyMs, figures.worstBusyMs);
    }
    state.counters["frames"] = count;
    state.counters["MB"] = double(count) * double((large ? s_large : s_tiny).size()) / (1024 * 1024);
    state.counters["stall_ms"] = worst.worstStallMs;
    state.counters["busy_ms"] = worst.worstBusyMs;
}

void largeFrames(benchmark::State& state)
{
    screencast(state, true);
}
void tinyFrames(benchmark::State& state)
{
    screencast(state, false);
}

// The reader on this thread, fed the large frames as a page socket delivers them, in reads of 64 KB.
void readerThroughput(benchmark::State& state)
{
    const QByteArray message = QJsonDocument(DevToolsPeer::frame(1, s_large)).toJson(QJsonDocument::Compact);
    QByteArray frame("\x81\x7f");
    char length[8];
    qToBigEndian<quint64>(quint64(message.size()), length);
    frame.append(length, 8).append(message);
    const int count = int(std::max<qint64>(1, screencastBytes / frame.size()));
    constexpr qsizetype readBytes = 64 * 1024;
    qint64 messages = 0;
    for (auto _ : state) {
        DevToolsFrameReader reader;
        for (int i = 0; i < count; ++i) {
            DevToolsFrameReader::Output out;
            for (qsizetype at = 0; at < frame.size(); at += readBytes)
                reader.feed(QByteArrayView(frame).sliced(at, std::min(readBytes, frame.size() - at)), out);
            messages += out.messages.size();
        }
    }
    if (messages != count * state.iterations())
        state.SkipWithError("the reader lost frames");
    state.SetBytesProcessed(state.iterations() * count * frame.size());
}
BENCHMARK(readerThroughput)->Unit(benchmark::kMillisecond)->Iterations(BenchSmoke::iterations(3));

BENCHMARK(largeFrames)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(3));
BENCHMARK(tinyFrames)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSmoke::iterations(3));
} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    QGuiApplication app(argc, argv);
    s_large = largeFrame();
    s_tiny = DevToolsPeer::jpegBase64();
    std::printf("large frame %lld KB of base64, tiny frame %lld bytes\n", static_cast<long long>(s_large.size() / 1024),
                static_cast<long long>(s_tiny.size()));
    return BenchRatio::runAndPrint(
        argc, argv,
        { { "largeFrames/1/iterations:3/manual_time", "tinyFrames/1/iterations:3/manual_time" },
          { "largeFrames/0/iterations:3/manual_time", "tinyFrames/0/iterations:3/manual_time" } });
}
