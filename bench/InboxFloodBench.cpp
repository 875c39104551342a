// A flood of messages from a running engine into the application: the fake engine program plays a generated
// scenario of message events through its pipe into the real engine manager, with the real inbox screen (controller,
// list, thread pane and inspector) open offscreen. Reports messages per second, the worst stall of the GUI thread
// (a timer that records how late it fires) and how the inbox followed; the baseline is the same flood with no screen.

#include "BenchHome.h"
#include "BenchRatio.h"
#include "BenchSmoke.h"

#include "AI/JexAI.h"
#include "AI/JexDraftService.h"
#include "AI/TranslationService.h"
#include "base/Scheduler.h"
#include "db/LocalDB.h"
#include "engines/AccountStore.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineEvent.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "inbox/InboxController.h"
#include "inbox/InboxView.h"
#include "inbox/thread/MediaImageCache.h"
#include "platform/SecretStore.h"
#include "ui/AvatarCache.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <variant>

namespace {
using namespace Qt::StringLiterals;

const int floodMessages = BenchSmoke::scaled(100'000);
const int floodChats = BenchSmoke::scaled(500);
// The stall probe's period: it records how late each of its ticks came.
constexpr int probeMs = 5;
// How long the screen is watched after the last message was stored, for the reloads that follow it.
constexpr int settleMs = 1500;

class NoSecrets final : public SecretStore
{
public:
    std::optional<QString> lookup(const QString&, const QString&) override { return std::nullopt; }
    bool store(const QString&, const QString&, const QString&, const QString&) override { return false; }
    bool remove(const QString&, const QString&) override { return true; }
};

QString chatOf(int i)
{
    return u"49160%1@s.whatsapp.net"_s.arg(i % floodChats, 7, 10, QLatin1Char('0'));
}

// A name of letters alone, different for every chat: names that differ only in digits fold to one letters-only key.
QString nameOf(int chat)
{
    QString letters;
    for (int n = chat + 26 * 26; n > 0; n /= 26)
        letters.prepend(QChar(u'a' + n % 26));
    return u"Chat "_s + letters;
}

QString bodyOf(int i)
{
    return u"flood message %1"_s.arg(i);
}

// The fake engine's scenario: one write per event line, messages spread round-robin over the chats. With
// `sameNames` every chat carries the same title, as address books full of "LinkedIn Member" do.
bool writeScenario(const QString& path, bool sameNames)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 start = 1'765'700'000'000;
    for (int i = 0; i < floodMessages; ++i) {
        const QString chat = chatOf(i);
        const QJsonObject event { { "type", "message" },
                                  { "convExternalId", chat },
                                  { "convTitle", sameNames ? u"LinkedIn Member"_s : nameOf(i % floodChats) },
                                  { "body", bodyOf(i) },
                                  { "providerMsgId", u"F%1"_s.arg(i) },
                                  { "ts", start + i },
                                  { "sender", chat } };
        file.write("event " + QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n');
    }
    return true;
}

// Bursts commit in order: once the last message is stored, all of them are. A keyed look-up, so the check itself
// does not stall the GUI thread it runs on.
bool lastMessageStored(LocalDB& reader)
{
    return reader.scalar(u"SELECT 1 FROM unified_message WHERE id=?;"_s, { u"wa:msg:F%1"_s.arg(floodMessages - 1) })
        .has_value();
}

// The application with a clock on every event the GUI thread handles: the longest one tells the stalls of our own
// work from those of a machine that did not run the thread.
class TimedApplication final : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!m_timing || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        QElapsedTimer clock;
        clock.start();
        // Nested events (a paint inside a layout) count within the outermost one.
        ++m_depth;
        // Named before it is handled: a handler may delete the receiver.
        const char* type = receiver->metaObject()->className();
        const char* owner = receiver->parent() ? receiver->parent()->metaObject()->className() : "none";
        const int kind = event->type();
        const bool handled = QApplication::notify(receiver, event);
        if (--m_depth == 0 && clock.nsecsElapsed() > m_longestNs) {
            m_longestNs = clock.nsecsElapsed();
            m_longest
                = QStringLiteral("%1 in %2, event type %3").arg(QLatin1String(type), QLatin1String(owner)).arg(kind);
        }
        return handled;
    }

    void startTiming()
    {
        m_longestNs = 0;
        m_timing = true;
    }
    double stopTiming()
    {
        m_timing = false;
        return double(m_longestNs) / 1e6;
    }
    // The receiver of the longest event and its kind.
    const QString& longest() const { return m_longest; }

private:
    bool m_timing = false;
    int m_depth = 0;
    qint64 m_longestNs = 0;
    QString m_longest;
};

TimedApplication* timedApp()
{
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

// A timer that records how late each of its ticks came: how long the GUI thread did not answer.
class StallProbe
{
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(probeMs);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_lateness << std::max(0.0, double(now - m_lastTick) / 1e6 - probeMs);
            m_lastTick = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_lastTick = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    const QList<double>& lateness() const { return m_lateness; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    QList<double> m_lateness;
};

struct FloodResult
{
    double seconds = 0;
    double worstStallMs = 0;
    double longestEventMs = 0;
    QString longestEvent;
    double p99StallMs = 0;
    double listCaughtUpMs = -1;
    int reloads = 0;
    int markReads = 0;
    bool complete = false;
};

double percentile(QList<double> samples, double p)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples.at(std::min<qsizetype>(samples.size() - 1, qsizetype(p * double(samples.size()))));
}

FloodResult flood(bool withInbox, bool sameNames)
{
    FloodResult result;
    QTemporaryDir root;
    const QString engineDir = root.filePath(u"engine"_s);
    QDir().mkpath(engineDir + u"/src"_s);
    QFile(engineDir + u"/src/main.ts"_s).open(QIODevice::WriteOnly);
    QDir().mkpath(root.filePath(u"home"_s));
    const QString scenario = root.filePath(u"flood.scenario"_s);
    const QString record = root.filePath(u"record.jsonl"_s);
    if (!writeScenario(scenario, sameNames))
        return result;
    qputenv("PAVONET_NODE", QFile::encodeName(QCoreApplication::applicationDirPath() + u"/../tests/fake_engine"_s));
    qputenv("PAVONET_ENGINE_DIR", QFile::encodeName(engineDir));
    qputenv("FAKE_ENGINE_SCENARIO", QFile::encodeName(scenario));
    qputenv("FAKE_ENGINE_RECORD", QFile::encodeName(record));
    qputenv("HOME", QFile::encodeName(root.filePath(u"home"_s)));

    const QString dbPath = root.filePath(u"qorvlocal.db"_s);
    NoSecrets secrets;
    Keychain keychain(secrets);
    AccountStore store(root.filePath(u"accounts.json"_s));
    const Account account = store.add(u"Flood"_s, Channel::WhatsApp);
    LocalDB database(dbPath);
    const JexAI ai;
    JexDraftService drafts { ai };
    TranslationService translation;
    AvatarCache avatars;
    MediaImageCache images;
    auto manager = std::make_unique<EngineManager>(database, keychain, Scheduler::system(), &store);
    DraftDispatcher dispatcher(database, *manager);

    std::unique_ptr<InboxView> view;
    if (withInbox) {
        view.reset(
            InboxView::create(database, *manager, dispatcher, store, { ai, drafts, translation, &avatars, &images }));
        view->resize(1320, 820);
        view->show();
        QEventLoop shown;
        QObject::connect(view->controller(), &InboxController::reloadCompleted, &shown, &QEventLoop::quit);
        shown.exec();
        QObject::connect(view->controller(), &InboxController::reloadCompleted, view.get(),
                         [&result] { ++result.reloads; });
    }

    StallProbe probe;

    QEventLoop loop;
    QElapsedTimer clock;
    qint64 storedAt = -1;
    int handed = 0;
    QObject::connect(manager.get(), &EngineManager::eventsReceived, &loop,
                     [&](const QUuid&, const QList<EngineEvent>& events) {
                         if (handed == 0) {
                             timedApp()->startTiming();
                             clock.start();
                             probe.start();
                         }
                         for (const EngineEvent& event : events)
                             handed += std::holds_alternative<MessageEvent>(event) ? 1 : 0;
                     });
    // Revisions follow commits: the first one that finds every message stored ends the flood.
    LocalDB reader(dbPath, LocalDB::Schema::Skip);
    QObject::connect(manager.get(), &EngineManager::inboxRevisionChanged, &loop, [&] {
        if (storedAt >= 0 || handed < floodMessages || !lastMessageStored(reader))
            return;
        storedAt = clock.elapsed();
        QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
    });
    if (view) {
        const QString lastBody = bodyOf(floodMessages - 1);
        QObject::connect(view->controller(), &InboxController::reloadCompleted, &loop, [&, lastBody] {
            const QList<ContactRow>& contacts = view->controller()->contacts();
            if (result.listCaughtUpMs < 0 && storedAt >= 0 && !contacts.isEmpty()
                && contacts.constFirst().snippet == lastBody)
                result.listCaughtUpMs = double(clock.elapsed() - storedAt);
        });
    }
    // A flood that stalls for good ends the run instead of hanging it.
    QTimer::singleShot(600'000, &loop, &QEventLoop::quit);

    manager->start(account);
    loop.exec();
    probe.stop();
    result.longestEventMs = timedApp()->stopTiming();
    result.longestEvent = timedApp()->longest();

    result.complete = storedAt >= 0
        && reader.scalar(u"SELECT COUNT(*) FROM unified_message;"_s).value_or(QString()).toInt() == floodMessages;
    result.seconds = result.complete ? double(storedAt) / 1000 : 0;
    // The watch after the last message counts too: it holds the list's last reloads.
    const QList<double>& lateness = probe.lateness();
    result.worstStallMs = lateness.isEmpty() ? 0 : *std::max_element(lateness.cbegin(), lateness.cend());
    result.p99StallMs = percentile(lateness, 0.99);

    view.reset();
    manager->stopAll();
    QFile records(record);
    if (records.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : records.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.value("kind").toString() == u"command"_s
                && QJsonDocument::fromJson(entry.value("line").toString().toUtf8()).object().value("cmd").toString()
                    == u"markRead"_s)
                ++result.markReads;
        }
    }
    return result;
}

void report(benchmark::State& state, const char* what, const FloodResult& r)
{
    const double rate = r.seconds > 0 ? floodMessages / r.seconds : 0;
    state.SetIterationTime(r.seconds);
    state.counters["msgs_per_s"] = rate;
    state.counters["worst_stall_ms"] = r.worstStallMs;
    state.counters["longest_event_ms"] = r.longestEventMs;
    if (!r.complete) {
        state.SkipWithError("the flood did not reach the database within the time limit");
        return;
    }
    std::printf("%s: %d messages over %d chats in %.2f s = %.0f msgs/s (target >= 20000); GUI stall worst %.1f ms, "
                "p99 %.1f ms (target < 100 ms), longest event handled %.1f ms (%s)",
                what, floodMessages, floodChats, r.seconds, rate, r.worstStallMs, r.p99StallMs, r.longestEventMs,
                qPrintable(r.longestEvent));
    if (r.listCaughtUpMs >= 0 || r.reloads > 0)
        std::printf("; list showed the last message %.0f ms after it was stored, %d list reloads applied, %d markRead "
                    "commands",
                    r.listCaughtUpMs, r.reloads, r.markReads);
    std::printf("\n");
}

void floodWithInboxOpen(benchmark::State& state)
{
    for (auto _ : state)
        report(state, "flood with the inbox open", flood(true, false));
}
BENCHMARK(floodWithInboxOpen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void floodWithInboxOpenSameNames(benchmark::State& state)
{
    for (auto _ : state)
        report(state, "flood with the inbox open, every chat named alike", flood(true, true));
}
BENCHMARK(floodWithInboxOpenSameNames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Baseline: the same flood through the same engine process into the engine manager, with no screen open.
void floodWithoutScreen(benchmark::State& state)
{
    for (auto _ : state)
        report(state, "flood with no screen", flood(false, false));
}
BENCHMARK(floodWithoutScreen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// What the machine itself adds: the same probe over an idle event loop, as long as a flood lasts. Its worst lateness
// is the floor under the stalls measured above.
void probeWithNothingRunning(benchmark::State& state)
{
    for (auto _ : state) {
        StallProbe probe;
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        probe.start();
        loop.exec();
        probe.stop();
        const QList<double>& lateness = probe.lateness();
        const double worst = lateness.isEmpty() ? 0 : *std::max_element(lateness.cbegin(), lateness.cend());
        state.counters["worst_stall_ms"] = worst;
        std::printf("idle event loop for 5 s: stall worst %.1f ms, p99 %.1f ms\n", worst, percentile(lateness, 0.99));
    }
}
BENCHMARK(probeWithNothingRunning)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    TimedApplication app(argc, argv);
    return BenchRatio::runAndPrint(
        argc, argv,
        { { "floodWithInboxOpen/iterations:1/manual_time", "floodWithoutScreen/iterations:1/manual_time" },
          { "floodWithInboxOpenSameNames/iterations:1/manual_time", "floodWithoutScreen/iterations:1/manual_time" } });
}
