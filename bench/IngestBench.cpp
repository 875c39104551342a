#include "BenchHome.h"
#include "BenchRatio.h"
#include "BenchSmoke.h"

#include "base/Scheduler.h"
#include "db/LocalDB.h"
#include "engines/EngineEvent.h"
#include "engines/EngineLineSplitter.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

#include <sqlite3.h>

namespace {
using namespace Qt::StringLiterals;

// A history import, chat after chat: this many messages over this many chats, read from the pipe in chunks of its
// buffer's size.
const int messageCount = BenchSmoke::scaled(20'000);
const int chatCount = BenchSmoke::scaled(200);
constexpr qsizetype pipeChunkBytes = 64 * 1024;

class NoSecrets final : public SecretStore
{
public:
    std::optional<QString> lookup(const QString&, const QString&) override { return std::nullopt; }
    bool store(const QString&, const QString&, const QString&, const QString&) override { return false; }
    bool remove(const QString&, const QString&) override { return true; }
};

QString chatOf(int i)
{
    return u"49151%1@s.whatsapp.net"_s.arg(i / (messageCount / chatCount), 7, 10, QLatin1Char('0'));
}

// What an engine prints for the import: one event line per message, log noise between them.
QByteArray engineOutput()
{
    QByteArray out;
    for (int i = 0; i < messageCount; ++i) {
        const QJsonObject event { { "type", "message" },
                                  { "convExternalId", chatOf(i) },
                                  { "convTitle", "Chat" },
                                  { "body", u"message number %1"_s.arg(i) },
                                  { "providerMsgId", u"P%1"_s.arg(i) },
                                  { "ts", qint64(1'700'000'000'000) + i },
                                  { "sender", chatOf(i) } };
        out += "info: received @@PAVONET@@" + QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
    }
    return out;
}

const QByteArray& output()
{
    static const QByteArray bytes = engineOutput();
    return bytes;
}

// The manager's reading path: bytes cut into lines, each event line decoded, one emission per read of the pipe; the
// ingestion worker stores each burst on its own thread and connection, and its outcomes come back to this thread.
void ingestMessageLines(benchmark::State& state)
{
    NoSecrets secrets;
    Keychain keychain(secrets);
    const QUuid account = QUuid::createUuid();
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<LocalDB> database;
    std::unique_ptr<EngineManager> manager;
    for (auto _ : state) {
        // Each run imports into a fresh file; making it (schema included) is not measured.
        state.PauseTiming();
        manager.reset();
        database.reset();
        dir = std::make_unique<QTemporaryDir>();
        database = std::make_unique<LocalDB>(dir->filePath(u"qorvlocal.db"_s));
        manager = std::make_unique<EngineManager>(*database, keychain, Scheduler::system());
        EngineLineSplitter splitter;
        state.ResumeTiming();

        for (qsizetype at = 0; at < output().size(); at += pipeChunkBytes) {
            QList<EngineEvent> events;
            for (const QByteArray& line : splitter.feed(
                     QByteArrayView(output()).sliced(at).first(std::min(pipeChunkBytes, output().size() - at)))) {
                if (const std::optional<QByteArrayView> json = EngineEvents::payload(line)) {
                    if (std::optional<EngineEvent> event = EngineEvents::decode(*json))
                        events << *event;
                }
            }
            emit manager->eventsReceived(account, events);
            // One read per turn of the event loop, as the pipe delivers them: each burst goes to the worker at once.
            QCoreApplication::processEvents();
        }
        // Until the worker has stored every burst and its outcome is back, then the coalesced revision and the unread
        // total that follows it.
        while (manager->pendingIngestBursts() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(manager->unreadTotal());
    }
    state.SetItemsProcessed(state.iterations() * messageCount);
}
BENCHMARK(ingestMessageLines)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Prepared
{
    sqlite3_stmt* statement = nullptr;
    Prepared(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement, nullptr); }
    ~Prepared() { sqlite3_finalize(statement); }
    void text(int i, const QByteArray& value)
    {
        sqlite3_bind_text(statement, i, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    void integer(int i, qint64 value) { sqlite3_bind_int64(statement, i, value); }
    void step()
    {
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
};

// Baseline, on SQLite's own interface: the same rows (conversation, contact, identity, link, message, its counted
// mark, unread) written
// by statements prepared once, with the values already at hand, committed in the same bursts, on a file with the same
// schema.
void bareUpserts(benchmark::State& state)
{
    struct Row
    {
        QByteArray chat, conversation, contact, identity, message, body, providerId;
        qint64 ts;
    };
    QList<QList<Row>> bursts(1);
    qsizetype burstBytes = 0;
    const QList<QByteArray> lines = output().split('\n');
    for (int i = 0; i < messageCount; ++i) {
        // Same split into bursts as the pipe reads above.
        burstBytes += lines.at(i).size() + 1;
        if (burstBytes > pipeChunkBytes) {
            bursts.append(QList<Row>());
            burstBytes = lines.at(i).size() + 1;
        }
        const QByteArray chat = chatOf(i).toUtf8();
        bursts.last().append({ chat, "wa:acct:" + chat, "ct:WHATSAPP:" + chat, "id:WHATSAPP:" + chat,
                               "wa:msg:P" + QByteArray::number(i), "message number " + QByteArray::number(i),
                               "P" + QByteArray::number(i), 1'700'000'000'000 + i });
    }

    std::unique_ptr<QTemporaryDir> dir;
    sqlite3* db = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_close(db);
        dir = std::make_unique<QTemporaryDir>();
        const QString path = dir->filePath(u"qorvlocal.db"_s);
        {
            LocalDB schema(path);
        }
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        {
            Prepared conversation(db,
                                  "INSERT INTO unified_conversation(id, workspace_id, channel, account_id, "
                                  "external_id, title, last_ts, unread, updated_at) VALUES(?,'local','WHATSAPP',"
                                  "'acct',?,'Chat',?,0,?) ON CONFLICT(id) DO UPDATE SET title=excluded.title, "
                                  "last_ts=MAX(unified_conversation.last_ts, excluded.last_ts), "
                                  "updated_at=excluded.updated_at;");
            Prepared contact(db,
                             "INSERT INTO contact(id, workspace_id, display_name, updated_at) "
                             "VALUES(?,'local','Chat',?) ON CONFLICT(id) DO UPDATE SET "
                             "updated_at=excluded.updated_at;");
            Prepared identity(db,
                              "INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, "
                              "updated_at) VALUES(?,'local',?,'WHATSAPP',?,?) ON CONFLICT(id) DO UPDATE SET "
                              "updated_at=excluded.updated_at;");
            Prepared link(db, "UPDATE unified_conversation SET contact_id=? WHERE id=?;");
            Prepared message(db,
                             "INSERT INTO unified_message(id, workspace_id, conversation_id, direction, body, "
                             "sender, ts, provider_msg_id, source, updated_at) VALUES(?,'local',?,'IN',?,?,?,?,"
                             "'local',?) ON CONFLICT(id) DO UPDATE SET body=excluded.body, "
                             "updated_at=excluded.updated_at;");
            Prepared counted(db, "INSERT OR IGNORE INTO counted_message(message_id) VALUES(?);");
            Prepared unread(db, "UPDATE unified_conversation SET unread = unread + 1 WHERE id=?;");
            for (const QList<Row>& burst : std::as_const(bursts)) {
                sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
                for (const Row& row : burst) {
                    conversation.text(1, row.conversation);
                    conversation.text(2, row.chat);
                    conversation.integer(3, row.ts);
                    conversation.integer(4, row.ts);
                    conversation.step();
                    contact.text(1, row.contact);
                    contact.integer(2, row.ts);
                    contact.step();
                    identity.text(1, row.identity);
                    identity.text(2, row.contact);
                    identity.text(3, row.chat);
                    identity.integer(4, row.ts);
                    identity.step();
                    link.text(1, row.contact);
                    link.text(2, row.conversation);
                    link.step();
                    message.text(1, row.message);
                    message.text(2, row.conversation);
                    message.text(3, row.body);
                    message.text(4, row.chat);
                    message.integer(5, row.ts);
                    message.text(6, row.providerId);
                    message.integer(7, row.ts);
                    message.step();
                    counted.text(1, row.message);
                    counted.step();
                    unread.text(1, row.conversation);
                    unread.step();
                }
                sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
            }
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * messageCount);
}
BENCHMARK(bareUpserts)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    QCoreApplication app(argc, argv);
    output();
    // Baseline time over ingestion time: the share of the bare upserts' throughput that ingestion reaches.
    return BenchRatio::runAndPrint(argc, argv, { { "bareUpserts/real_time", "ingestMessageLines/real_time" } });
}
