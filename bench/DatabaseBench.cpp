#include "BenchHome.h"
#include "BenchRatio.h"
#include "InboxBenchData.h"

#include "db/ContactQueries.h"
#include "db/InboxRows.h"
#include "db/LocalDB.h"
#include "db/MessageQueries.h"
#include "db/MessageRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

#include <memory>
#include <sys/stat.h>

namespace {
std::unique_ptr<LocalDB> s_db;

// The baseline of each read: a plain primary-key read of the same rows, in one statement.
QString idsJson(const QStringList& ids)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

int readByPrimaryKey(const QString& table, const QString& columns, const QString& idsJsonText)
{
    return int(
        s_db->select(
                QStringLiteral("SELECT %1 FROM %2 WHERE id IN (SELECT value FROM json_each(?));").arg(columns, table),
                { idsJsonText }, [](const Statement& row) { return row.text(0); })
            .size());
}

template<class Rows, class Id> QStringList idsOf(const Rows& rows, Id id)
{
    QStringList ids;
    for (const auto& row : rows)
        ids << id(row);
    return ids;
}

void contactList(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ContactQueries(*s_db).fetchContacts(InboxFilter::all, std::nullopt, 300));
}
BENCHMARK(contactList)->Unit(benchmark::kMillisecond);

void contactListBaseline(benchmark::State& state)
{
    const QString ids = idsJson(idsOf(ContactQueries(*s_db).fetchContacts(InboxFilter::all, std::nullopt, 300),
                                      [](const ContactRow& row) { return row.id; }));
    for (auto _ : state)
        benchmark::DoNotOptimize(readByPrimaryKey(QStringLiteral("contact"), QStringLiteral("id, display_name"), ids));
}
BENCHMARK(contactListBaseline)->Unit(benchmark::kMillisecond);

void busyThread(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageQueries(*s_db).fetchUnifiedThread(InboxBenchData::busyContactId(), 1000));
}
BENCHMARK(busyThread)->Unit(benchmark::kMillisecond);

void busyThreadBaseline(benchmark::State& state)
{
    const QString ids = idsJson(idsOf(MessageQueries(*s_db).fetchUnifiedThread(InboxBenchData::busyContactId(), 1000),
                                      [](const UnifiedMsgRow& row) { return row.id; }));
    for (auto _ : state)
        benchmark::DoNotOptimize(readByPrimaryKey(QStringLiteral("unified_message"),
                                                  QStringLiteral("id, direction, body, ts, conversation_id"), ids));
}
BENCHMARK(busyThreadBaseline)->Unit(benchmark::kMillisecond);

// A word found in many messages: the newest 60 hits.
void searchCommonWord(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageQueries(*s_db).searchMessages(QStringLiteral("invoice"), 60));
}
BENCHMARK(searchCommonWord)->Unit(benchmark::kMillisecond);

// A word in about one message in a thousand: every message is looked at.
void searchRareWord(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageQueries(*s_db).searchMessages(InboxBenchData::rareWord(), 60));
}
BENCHMARK(searchRareWord)->Unit(benchmark::kMillisecond);

// The same rare word through one LIKE over every message and transcript, as the search ran before its index.
void searchRareWordByScan(benchmark::State& state)
{
    const QString pattern = QLatin1Char('%') + InboxBenchData::rareWord() + QLatin1Char('%');
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            s_db->select(QStringLiteral("SELECT m.id FROM unified_message m\n"
                                        "JOIN unified_conversation cc ON m.conversation_id=cc.id\n"
                                        "LEFT JOIN audio_transcript at ON at.message_id=m.id\n"
                                        "WHERE m.deleted_at IS NULL AND cc.deleted_at IS NULL\n"
                                        "  AND (m.body LIKE ? OR at.transcript LIKE ?)\n"
                                        "  AND COALESCE(NULLIF(m.body,''), at.transcript, '') != ''\n"
                                        "ORDER BY m.ts DESC LIMIT 60;"),
                         { pattern, pattern }, [](const Statement& row) { return row.text(0); }));
    }
}
BENCHMARK(searchRareWordByScan)->Unit(benchmark::kMillisecond);

// What the first start on a file from before the search index adds: building it from every message. Rolled back,
// so the file stays as it is.
void searchIndexBuild(benchmark::State& state)
{
    for (auto _ : state) {
        const bool rebuilt = s_db->exec(QStringLiteral("BEGIN IMMEDIATE;"))
            && s_db->exec(QStringLiteral("INSERT INTO %1(%1) VALUES('rebuild');").arg(LocalDB::messageSearchTable));
        if (!s_db->exec(QStringLiteral("ROLLBACK;")) || !rebuilt) {
            state.SkipWithError(qPrintable(s_db->lastError()));
            break;
        }
    }
}
BENCHMARK(searchIndexBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

void searchBaseline(benchmark::State& state)
{
    const QString ids = idsJson(idsOf(MessageQueries(*s_db).searchMessages(QStringLiteral("invoice"), 60),
                                      [](const MessageHit& hit) { return hit.id; }));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            readByPrimaryKey(QStringLiteral("unified_message"), QStringLiteral("id, body, ts"), ids));
}
BENCHMARK(searchBaseline)->Unit(benchmark::kMillisecond);
// What the replaced-file guard costs a commit on the window's thread: the look after it (the file's stat and the log's
// index), against a bare stat of the file.
void guardLook(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(s_db->fileGone());
}
BENCHMARK(guardLook)->Unit(benchmark::kMicrosecond);

void guardLookBaseline(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(s_db->path());
    struct stat info
    {
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(::stat(path.constData(), &info));
}
BENCHMARK(guardLookBaseline)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The generated file is kept between runs: it takes a while to write a million messages.
    const QString folder = BenchHome::dataFolder();
    const QString path = folder + QStringLiteral("/inbox.db");
    if (!InboxBenchData().ensure(path)) {
        qCritical("DatabaseBench: cannot generate %s", qPrintable(path));
        return 1;
    }
    s_db = std::make_unique<LocalDB>(path);
    // The guard maps a file it has no map of on a worker first; a look costs its whole only once that is done.
    while (!s_db->fileSettled())
        QThread::msleep(10);
    const int status = BenchRatio::runAndPrint(argc, argv,
                                               { { "contactList", "contactListBaseline" },
                                                 { "busyThread", "busyThreadBaseline" },
                                                 { "searchCommonWord", "searchBaseline" },
                                                 { "searchRareWord", "searchBaseline" },
                                                 { "searchRareWord", "searchRareWordByScan" },
                                                 { "guardLook", "guardLookBaseline" } });
    s_db.reset();
    return status;
}
