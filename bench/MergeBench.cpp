#include "BenchHome.h"
#include "BenchRatio.h"
#include "BenchSmoke.h"

#include "db/CRMRows.h"
#include "db/ContactQueries.h"
#include "db/LocalDB.h"
#include "db/MergeQueries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace {
// Two address books of 10,000 contacts, each with a conversation: one of distinct names, and one where every contact
// is named "LinkedIn Member", as a network's import leaves them. In both, ten pairs share an e-mail.
const int contactCount = BenchSmoke::scaled(10'000);
// The contact the inspector shows: one of a pair that shares an e-mail, in the middle of the book.
const QString inspected = QStringLiteral("ct:LINKEDIN:m05000");

std::unique_ptr<LocalDB> s_distinct;
std::unique_ptr<LocalDB> s_sameName;

// Letters only, distinct for every number: the name keys of the distinct book differ.
QString lettersOf(int number, int length)
{
    QString text;
    for (int i = 0; i < length; ++i, number /= 26)
        text.prepend(QChar(u'a' + number % 26));
    text[0] = text[0].toUpper();
    return text;
}

bool generate(const QString& path, bool sameName)
{
    QFile::remove(path);
    LocalDB db(path);
    if (!db.isOpen())
        return false;
    LocalDB::Transaction transaction(db);
    for (int i = 0; i < contactCount; ++i) {
        const QString id = QStringLiteral("ct:LINKEDIN:m%1").arg(i, 5, 10, QLatin1Char('0'));
        const QString name = sameName ? QStringLiteral("LinkedIn Member")
                                      : lettersOf(i, 3) + QLatin1Char(' ') + lettersOf(i * 7919 % 17576, 4);
        const QString email = QStringLiteral("member%1@example.org").arg(i / 2);
        const bool ok = db.run(QStringLiteral("INSERT INTO contact(id, workspace_id, display_name, updated_at) "
                                              "VALUES(?, 'local', ?, ?);"),
                               { id, name, i })
            && db.run(QStringLiteral("INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, "
                                     "email, updated_at) VALUES(?, 'local', ?, 'LINKEDIN', ?, ?, ?);"),
                      { QStringLiteral("id:") + id, id, id, i % 1000 < 2 ? DbValue(email) : DbValue(), i })
            && db.run(QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, account_id, "
                                     "external_id, last_ts, contact_id) VALUES(?, 'local', 'LINKEDIN', 'bench', ?, ?, "
                                     "?);"),
                      { QStringLiteral("cv:") + id, id, i, id });
        if (!ok)
            return false;
    }
    return transaction.commit();
}

std::unique_ptr<LocalDB> open(const QString& folder, const QString& name, bool sameName)
{
    const QString path = folder + QLatin1Char('/') + name;
    // Closed before the file is made again: a connection still open would keep the file it holds.
    const bool made
        = LocalDB(path).scalar(QStringLiteral("SELECT COUNT(*) FROM contact;")) == QString::number(contactCount);
    if (!made && !generate(path, sameName))
        return nullptr;
    return std::make_unique<LocalDB>(path);
}

// What the inspector reads on its worker when a contact is shown: the suggestions and the active merges.
void inspectorRead(LocalDB& db, benchmark::State& state)
{
    for (auto _ : state) {
        const QString effective = ContactQueries(db).effectiveContactId(inspected);
        benchmark::DoNotOptimize(MergeQueries(db).suggestedMergesFor(effective, 50));
        benchmark::DoNotOptimize(MergeQueries(db).activeMerges(effective));
    }
}

// The baseline: a primary-key read of the contacts the inspector shows, in one statement.
void contactsBaseline(LocalDB& db, benchmark::State& state)
{
    QStringList ids;
    for (const MergeCandidate& candidate : MergeQueries(db).suggestedMergesFor(inspected, 50))
        ids << (candidate.aId == inspected ? candidate.bId : candidate.aId);
    const QString idsJson
        = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            db.select(QStringLiteral("SELECT id, display_name FROM contact WHERE id IN (SELECT value FROM "
                                     "json_each(?));"),
                      { idsJson }, [](const Statement& row) { return row.text(0); }));
    }
}

void inspectorDistinctNames(benchmark::State& state)
{
    inspectorRead(*s_distinct, state);
}
BENCHMARK(inspectorDistinctNames)->Unit(benchmark::kMillisecond);

void inspectorSameName(benchmark::State& state)
{
    inspectorRead(*s_sameName, state);
}
BENCHMARK(inspectorSameName)->Unit(benchmark::kMillisecond);

// The whole list of suggestions, which stops at its limit.
void wholeListDistinctNames(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MergeQueries(*s_distinct).suggestedMerges(50));
}
BENCHMARK(wholeListDistinctNames)->Unit(benchmark::kMillisecond);

void wholeListSameName(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MergeQueries(*s_sameName).suggestedMerges(50));
}
BENCHMARK(wholeListSameName)->Unit(benchmark::kMillisecond);

void baselineDistinctNames(benchmark::State& state)
{
    contactsBaseline(*s_distinct, state);
}
BENCHMARK(baselineDistinctNames)->Unit(benchmark::kMillisecond);

void baselineSameName(benchmark::State& state)
{
    contactsBaseline(*s_sameName, state);
}
BENCHMARK(baselineSameName)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = BenchHome::dataFolder();
    s_distinct = open(folder, QStringLiteral("merge-distinct.db"), false);
    s_sameName = open(folder, QStringLiteral("merge-same-name.db"), true);
    if (!s_distinct || !s_sameName) {
        qCritical("MergeBench: cannot generate the address books in %s", qPrintable(folder));
        return 1;
    }
    const int status = BenchRatio::runAndPrint(argc, argv,
                                               { { "inspectorDistinctNames", "baselineDistinctNames" },
                                                 { "inspectorSameName", "baselineSameName" },
                                                 { "wholeListDistinctNames", "baselineDistinctNames" },
                                                 { "wholeListSameName", "baselineSameName" } });
    s_distinct.reset();
    s_sameName.reset();
    return status;
}
