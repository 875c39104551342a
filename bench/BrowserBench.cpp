#include "BenchSmoke.h"

#include "browserqa/ChromiumBrowserController.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

// The live view as the Browser tab drives it: real Chromium, headless, on a loopback page that animates without
// pause. Prints the time from open to the first frame shown (the browser launched cold, as on a first Open) and the
// share of the frames the browser sent that were decoded and shown, then ends the browser.
namespace {
const int streamMs = BenchSmoke::scaled(5000, 500);

const QByteArray animatedPage = R"(<!doctype html><html><head><title>Animated</title></head>
<body style="margin:0;background:#123">
<canvas id=c width=1280 height=800></canvas>
<script>
var g = document.getElementById('c').getContext('2d'), t = 0;
function draw() {
  t += 1;
  for (var i = 0; i < 40; i++) {
    g.fillStyle = 'hsl(' + ((t * 3 + i * 9) % 360) + ',70%,50%)';
    g.fillRect((t * 7 + i * 53) % 1280, (i * 20 + t) % 800, 120, 60);
  }
  requestAnimationFrame(draw);
}
draw();
</script></body></html>)";

// One page on loopback, answered to every request.
class PageServer final : public QTcpServer
{
public:
    PageServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(animatedPage.size()) + "\r\n\r\n" + animatedPage);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

int processesNaming(const QString& text)
{
    int found = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (pid.toLongLong() > 0 && cmdline.open(QIODevice::ReadOnly)
            && QString::fromLocal8Bit(cmdline.readAll()).contains(text))
            ++found;
    }
    return found;
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    PageServer pages;
    if (!data.isValid() || !pages.listen(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "bench_browser: no temporary folder or loopback port\n");
        return 1;
    }

    ChromiumBrowserController::Options options;
    options.port = freePort();
    options.dataFolder = data.path();
    // Chromium's start is seconds of work for several processes: a loaded machine stretches it to a minute or more.
    options.readinessTimeoutMs = 120'000;
    options.extraArguments
        = { "--no-sandbox",   "--disable-gpu", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--disable-quic" };
    auto browser = std::make_unique<ChromiumBrowserController>(options);
    if (!browser->chromePath()) {
        std::fprintf(stderr, "bench_browser: no Chromium installed (scripts/install-deps installs it)\n");
        return 1;
    }

    qint64 shown = 0;
    QObject::connect(browser.get(), &ChromiumBrowserController::frameImageChanged, browser.get(), [&] { ++shown; });
    QElapsedTimer sinceOpen;
    sinceOpen.start();
    browser->open(QStringLiteral("http://127.0.0.1:%1/animated.html").arg(pages.serverPort()));
    if (!waitFor([&] { return shown > 0 || browser->status() == QLatin1String("failed"); }, 180'000) || shown == 0) {
        std::fprintf(stderr, "bench_browser: no frame: %s\n", qPrintable(browser->lastError()));
        return 1;
    }
    const qint64 firstFrameMs = sinceOpen.elapsed();

    const qint64 shownBefore = shown;
    const qint64 receivedBefore = browser->framesReceived();
    waitFor([] { return false; }, streamMs);
    const qint64 shownInRun = shown - shownBefore;
    const qint64 sentInRun = browser->framesReceived() - receivedBefore;

    const QString profile = data.filePath(QStringLiteral("BrowserQA/InteractiveProfile"));
    browser.reset();
    const bool ended = waitFor([&] { return processesNaming(profile) == 0; }, 60'000);

    std::printf("first frame %lld ms\n", static_cast<long long>(firstFrameMs));
    std::printf("frames shown/sent ratio %.3f (%lld of %lld in %d ms, %.1f frames/s)\n",
                sentInRun > 0 ? double(shownInRun) / double(sentInRun) : 0.0, static_cast<long long>(shownInRun),
                static_cast<long long>(sentInRun), streamMs, shownInRun * 1000.0 / streamMs);
    std::printf("browser processes left %d\n", ended ? 0 : processesNaming(profile));
    return ended ? 0 : 1;
}
