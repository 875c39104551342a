#include "BenchHome.h"
#include "BenchRatio.h"
#include "InboxBenchData.h"

#include "AI/JexAI.h"
#include "AI/JexDraftService.h"
#include "AI/TranslationService.h"
#include "base/Scheduler.h"
#include "db/LocalDB.h"
#include "db/MessageQueries.h"
#include "db/MessageRows.h"
#include "engines/AccountStore.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "inbox/InboxServices.h"
#include "inbox/thread/IncrementalThreadBuilder.h"
#include "inbox/thread/MediaImageCache.h"
#include "inbox/thread/MessageList.h"
#include "inbox/thread/TextLayoutCache.h"
#include "inbox/thread/ThreadBuilder.h"
#include "inbox/thread/ThreadPane.h"
#include "inbox/thread/ThreadPaneController.h"
#include "inbox/thread/UnifiedBubble.h"
#include "inbox/thread/VoiceRecorder.h"
#include "platform/SecretStore.h"
#include "ui/AvatarCache.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace {
const int threadLimit = BenchSmoke::scaled(1000, 10);
// Messages that arrive one by one after the first thread, each sliding the newest-1000 window by one.
const int arrivals = BenchSmoke::scaled(2000, 10);

// The busy contact's newest messages, oldest first: the first 1000 are the open thread, the rest arrive later.
QList<UnifiedMsgRow> s_rows;

// The thread model of the newest 1000 messages, built from scratch (what every inbox rebuild would cost).
void threadFullBuild(benchmark::State& state)
{
    const QList<UnifiedMsgRow> window = s_rows.mid(0, threadLimit);
    for (auto _ : state)
        benchmark::DoNotOptimize(ThreadBuilder::build(window));
}
BENCHMARK(threadFullBuild)->Unit(benchmark::kMicrosecond);

// The same model rebuilt after one new message: the window loses its oldest row and gains the new one. The pane
// holds the previous result, as it does in the application, so extending it pays for detaching that copy.
void threadRebuildAfterNewMessage(benchmark::State& state)
{
    IncrementalThreadBuilder builder;
    QList<UnifiedMsgRow> window = s_rows.mid(0, threadLimit);
    QList<ThreadItem> held = builder.update(window);
    qsizetype next = threadLimit;
    for (auto _ : state) {
        if (next == s_rows.size()) {
            state.PauseTiming();
            window = s_rows.mid(0, threadLimit);
            builder.reset();
            held = builder.update(window);
            next = threadLimit;
            state.ResumeTiming();
        }
        window.removeFirst();
        window.append(s_rows.at(next++));
        held = builder.update(window);
        benchmark::DoNotOptimize(held);
    }
    if (builder.lastPass() != IncrementalThreadBuilder::Pass::Incremental)
        state.SkipWithError("the rebuild was not incremental");
}
BENCHMARK(threadRebuildAfterNewMessage)->Unit(benchmark::kMicrosecond);

// ---- The thread screen with one large message ----

// Messages per conversation of the screen's file: more than the thread shows, so new ones slide the window.
const int screenMessages = BenchSmoke::scaled(2000, 10);
// The large message sits this many places before the newest, on screen when the thread opens.
constexpr int largeFromNewest = 1;
constexpr qint64 screenNow = 1'772'700'000'000;

class NoSecrets final : public SecretStore
{
public:
    std::optional<QString> lookup(const QString&, const QString&) override { return std::nullopt; }
    bool store(const QString&, const QString&, const QString&, const QString&) override { return false; }
    bool remove(const QString&, const QString&) override { return true; }
};

QString screenContactId(int largeKiB)
{
    return QStringLiteral("ct:WHATSAPP:thread-%1").arg(largeKiB);
}

// Words up to `bytes` of ASCII text, with a line break now and then, as a long pasted text has.
QString largeBody(int bytes)
{
    static const char* const words[] = { "alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf" };
    QString body;
    body.reserve(bytes + 16);
    for (int i = 0; body.size() < bytes; ++i) {
        body += QLatin1String(words[i % 7]);
        body += i % 97 == 96 ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    body.truncate(bytes);
    return body;
}

// The thread screen as the inbox shows it, over a file of its own: one contact per large-body size (0 for none), each
// with one WhatsApp conversation of 2000 messages that are the same for every contact except the large one.
class ThreadScreen final
{
public:
    static inline const QList<int> sizes = { 0, 1024, 5120 };

    explicit ThreadScreen(const QString& path)
        : m_path(path)
        , m_store(m_folder.filePath(QStringLiteral("accounts.json")))
        , m_keychain(m_secrets)
    {
        generate(path);
        m_database = std::make_unique<LocalDB>(path);
        m_engine = std::make_unique<EngineManager>(*m_database, m_keychain, Scheduler::system(), &m_store);
        m_dispatcher = std::make_unique<DraftDispatcher>(*m_database, *m_engine);
        m_writer = std::make_unique<LocalDB>(path, LocalDB::Schema::Skip);
        m_thread = std::make_unique<ThreadPaneController>(*m_database, *m_engine, *m_dispatcher, m_store,
                                                          VoiceRecorder::forMicrophone(Scheduler::system()),
                                                          VoiceRecorder::forMicrophone(Scheduler::system()));
        m_pane = std::unique_ptr<ThreadPane>(
            ThreadPane::forInbox(m_thread.get(), { m_ai, m_drafts, m_translation, &m_avatars, &m_images }));
        m_pane->resize(560, 820);
        m_pane->show();
        settle();
    }

    ~ThreadScreen()
    {
        m_pane.reset();
        m_thread.reset();
    }

    const QString& path() const { return m_path; }

    // What the inbox hands the pane for the contact: its list row, and the other contacts as forward targets.
    ContactRow contact(int largeKiB) const
    {
        ContactRow row;
        row.id = screenContactId(largeKiB);
        row.name = QStringLiteral("Thread %1").arg(largeKiB);
        row.platforms = { QStringLiteral("WHATSAPP") };
        row.snippet = m_snippet;
        row.lastTs = m_lastTs;
        row.unread = m_arrived;
        row.account = QStringLiteral("bench");
        return row;
    }
    QList<ContactRow> forwardTargets(int largeKiB) const
    {
        QList<ContactRow> targets;
        for (int size : sizes) {
            if (size != largeKiB)
                targets << contact(size);
        }
        return targets;
    }

    void close()
    {
        m_thread->setContact(std::nullopt);
        settle();
    }

    // Opens the contact's thread and waits until its rows are read and shown.
    void open(int largeKiB)
    {
        waitForLoad([&] {
            m_thread->setContact(contact(largeKiB));
            m_thread->setForwardTargets(forwardTargets(largeKiB));
        });
    }

    // A new message in the open thread, written as an engine writes it; not timed.
    void writeArrival(int largeKiB)
    {
        ++m_arrived;
        m_lastTs = screenNow + qint64(m_arrived) * 1000;
        m_snippet = QStringLiteral("arrival %1").arg(m_arrived);
        if (!m_writer->run(
                QStringLiteral("INSERT INTO unified_message(id, workspace_id, conversation_id, direction, body, "
                               "sender, ts, source) VALUES(?, 'local', ?, 'IN', ?, 'them', ?, 'local');"),
                { QStringLiteral("arrival-%1-%2").arg(largeKiB).arg(m_arrived), QStringLiteral("conv-%1").arg(largeKiB),
                  m_snippet, m_lastTs }))
            qFatal("ThreadBench: cannot write an arrival: %s", qPrintable(m_writer->lastError()));
    }

    // What follows a new message in the application: the engines raise the revision, the thread reads again, and the
    // inbox list's reload hands the pane the contact's new row and forward targets.
    void receive(int largeKiB)
    {
        waitForLoad([&] {
            m_engine->bumpInboxRevision();
            m_thread->setContact(contact(largeKiB));
            m_thread->setForwardTargets(forwardTargets(largeKiB));
        });
    }

private:
    template<class Act> void waitForLoad(Act act)
    {
        QEventLoop loop;
        QObject::connect(m_thread.get(), &ThreadPaneController::threadLoaded, &loop, &QEventLoop::quit);
        act();
        loop.exec();
        settle();
    }

    // The zero-delay steps of the list (scrolling after its layout) and one paint of the screen.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        m_pane->repaint();
    }

    void generate(const QString& path)
    {
        LocalDB db(path);
        LocalDB::Transaction transaction(db);
        bool written = true;
        for (int size : sizes) {
            const QString contactId = screenContactId(size);
            const QString conversation = QStringLiteral("conv-%1").arg(size);
            written = written
                && db.run(QStringLiteral("INSERT INTO contact(id, workspace_id, display_name) VALUES(?, 'local', ?);"),
                          { contactId, QStringLiteral("Thread %1").arg(size) });
            written = written
                && db.run(QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, account_id, "
                                         "external_id, title, last_ts, unread, contact_id) "
                                         "VALUES(?, 'local', 'WHATSAPP', 'bench', ?, 'Chat', ?, 0, ?);"),
                          { conversation, conversation, screenNow, contactId });
            for (int m = 0; m < screenMessages; ++m) {
                const bool large = size > 0 && m == screenMessages - 1 - largeFromNewest;
                const QString body = large
                    ? largeBody(size * 1024)
                    : QStringLiteral("message %1 of a long conversation, with a few words").arg(m);
                written = written
                    && db.run(
                        QStringLiteral("INSERT INTO unified_message(id, workspace_id, conversation_id, direction, "
                                       "body, sender, ts, source) VALUES(?, 'local', ?, ?, ?, 'them', ?, 'local');"),
                        { QStringLiteral("m-%1-%2").arg(size).arg(m), conversation,
                          m % 3 == 0 ? QStringLiteral("OUT") : QStringLiteral("IN"), body,
                          screenNow - qint64(screenMessages - m) * 60'000 });
            }
        }
        if (!written || !transaction.commit())
            qFatal("ThreadBench: cannot write the thread screen's file");
        m_snippet = QStringLiteral("message %1 of a long conversation, with a few words").arg(screenMessages - 1);
        m_lastTs = screenNow;
    }

    QString m_path;
    QTemporaryDir m_folder;
    NoSecrets m_secrets;
    AccountStore m_store;
    Keychain m_keychain;
    const JexAI m_ai;
    JexDraftService m_drafts { m_ai };
    TranslationService m_translation;
    AvatarCache m_avatars;
    MediaImageCache m_images;
    std::unique_ptr<LocalDB> m_database;
    std::unique_ptr<EngineManager> m_engine;
    std::unique_ptr<DraftDispatcher> m_dispatcher;
    std::unique_ptr<LocalDB> m_writer;
    std::unique_ptr<ThreadPaneController> m_thread;
    std::unique_ptr<ThreadPane> m_pane;
    QString m_snippet;
    qint64 m_lastTs = 0;
    int m_arrived = 0;
};

// One text bubble made, measured and painted at a width it was not measured at before: a message of a few words
// against one of 5 MB, whose bubble lays out only the start it shows.
void bubbleFirstLayout(benchmark::State& state)
{
    UnifiedBubbleFields fields;
    fields.msg.id = QStringLiteral("m1");
    fields.msg.direction = QStringLiteral("IN");
    fields.msg.platform = QStringLiteral("WHATSAPP");
    fields.msg.body = largeBody(int(state.range(0)));
    TextLayoutCache layouts;
    UnifiedBubble::Services services;
    services.layouts = &layouts;
    for (auto _ : state) {
        layouts.clear();
        UnifiedBubble bubble(fields, services, 520);
        QImage image(bubble.size(), QImage::Format_ARGB32_Premultiplied);
        bubble.render(&image);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(bubbleFirstLayout)->Arg(60)->Arg(5 * 1024 * 1024)->Unit(benchmark::kMillisecond);

std::unique_ptr<ThreadScreen> s_screen;

// The thread read as the pane runs it on a worker: a connection of its own and the newest 1000 rows of a
// conversation with one large message among them.
void threadRead(benchmark::State& state)
{
    const QString contactId = screenContactId(int(state.range(0)));
    for (auto _ : state) {
        LocalDB reader(s_screen->path(), LocalDB::Schema::Skip);
        benchmark::DoNotOptimize(
            MessageQueries(reader).fetchUnifiedThread(contactId, threadLimit, ThreadPaneController::threadBodyLimit));
    }
}
BENCHMARK(threadRead)->Arg(0)->Arg(1024)->Arg(5120)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the thread: read, build and show it, up to the first paint.
void openThread(benchmark::State& state)
{
    const int size = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        s_screen->close();
        state.ResumeTiming();
        s_screen->open(size);
    }
}
BENCHMARK(openThread)->Arg(0)->Arg(1024)->Arg(5120)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new message while the thread is open: the revision's read, the list reload's new contact row and forward targets,
// and the list's update, up to the first paint.
void newMessageWhileOpen(benchmark::State& state)
{
    const int size = int(state.range(0));
    s_screen->open(size);
    for (auto _ : state) {
        state.PauseTiming();
        s_screen->writeArrival(size);
        state.ResumeTiming();
        s_screen->receive(size);
    }
    s_screen->close();
}
BENCHMARK(newMessageWhileOpen)->Arg(0)->Arg(1024)->Arg(5120)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    QApplication app(argc, argv);

    const QString folder = BenchHome::dataFolder();
    const QString path = folder + QStringLiteral("/inbox.db");
    if (!InboxBenchData().ensure(path)) {
        qCritical("ThreadBench: cannot generate %s", qPrintable(path));
        return 1;
    }
    {
        LocalDB db(path);
        s_rows = MessageQueries(db).fetchUnifiedThread(InboxBenchData::busyContactId(), threadLimit + arrivals);
    }
    if (s_rows.size() <= threadLimit) {
        qCritical("ThreadBench: the busy contact has only %lld messages", qlonglong(s_rows.size()));
        return 1;
    }
    s_screen = std::make_unique<ThreadScreen>(home.filePath(QStringLiteral("thread.db")));
    const int code
        = BenchRatio::runAndPrint(argc, argv,
                                  { { "threadRebuildAfterNewMessage", "threadFullBuild" },
                                    { "bubbleFirstLayout/5242880", "bubbleFirstLayout/60" },
                                    { "threadRead/1024/real_time", "threadRead/0/real_time" },
                                    { "threadRead/5120/real_time", "threadRead/0/real_time" },
                                    { "openThread/1024/real_time", "openThread/0/real_time" },
                                    { "openThread/5120/real_time", "openThread/0/real_time" },
                                    { "newMessageWhileOpen/1024/real_time", "newMessageWhileOpen/0/real_time" },
                                    { "newMessageWhileOpen/5120/real_time", "newMessageWhileOpen/0/real_time" } });
    s_screen.reset();
    return code;
}
