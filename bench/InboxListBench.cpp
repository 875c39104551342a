#include "BenchHome.h"
#include "BenchRatio.h"
#include "BenchSmoke.h"
#include "InboxBenchData.h"

#include "base/Scheduler.h"
#include "db/ContactQueries.h"
#include "db/LocalDB.h"
#include "engines/AccountStore.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineEvent.h"
#include "engines/EngineLineSplitter.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "inbox/ContactListModel.h"
#include "inbox/InboxController.h"
#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {
using namespace Qt::StringLiterals;

// The burst: a history import of this many messages over this many chats, read from the pipe in chunks of its
// buffer's size, one chunk per turn of the event loop as the engine's output arrives.
const int burstMessages = BenchSmoke::scaled(10'000);
const int burstChats = BenchSmoke::scaled(200);
constexpr qsizetype pipeChunkBytes = 64 * 1024;

class NoSecrets final : public SecretStore
{
public:
    std::optional<QString> lookup(const QString&, const QString&) override { return std::nullopt; }
    bool store(const QString&, const QString&, const QString&, const QString&) override { return false; }
    bool remove(const QString&, const QString&) override { return true; }
};

// The inbox's list over a private copy of the generated database: the application's connection, the engine manager,
// its draft dispatcher, the screen's controller and the list pane's model.
struct Inbox
{
    explicit Inbox(const QString& path)
        : database(path)
        , manager(database, keychain, Scheduler::system(), &store)
        , dispatcher(database, manager)
        , controller(database, manager, dispatcher, store, Scheduler::system())
        , model(&controller)
    {
    }

    // Reloads and waits until the rows are applied.
    void settle()
    {
        QEventLoop loop;
        QObject::connect(&controller, &InboxController::reloadCompleted, &loop, &QEventLoop::quit);
        controller.reload();
        loop.exec();
    }

    NoSecrets secrets;
    Keychain keychain { secrets };
    QTemporaryDir accountsDir;
    AccountStore store { accountsDir.filePath(u"accounts.json"_s) };
    LocalDB database;
    EngineManager manager;
    DraftDispatcher dispatcher;
    InboxController controller;
    ContactListModel model;
};

std::unique_ptr<Inbox> s_inbox;
// Milliseconds after the newest generated message, so every write lands on top of the list.
qint64 s_clock = 1'765'600'000'000 + 1;

double median(QList<double> samples)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const qsizetype middle = samples.size() / 2;
    return samples.size() % 2 ? samples.at(middle) : (samples.at(middle - 1) + samples.at(middle)) / 2;
}

// The first contact row of the list model.
QString firstContactOf(const ContactListModel& model)
{
    for (const ContactListModel::Item& item : model.items()) {
        if (item.kind == ContactListModel::ItemKind::contact)
            return item.contact.id;
    }
    return {};
}

// A conversation moves to the top (a new message elsewhere), the engine manager raises the revision, and the clock
// runs until the list model shows that contact first. Each change comes after a quiet spell, as one message does: the
// revisions of a burst are spread out on purpose (see countReloadsOfABurst).
void revisionToListModel(benchmark::State& state)
{
    Inbox& inbox = *s_inbox;
    LocalDB& db = inbox.database;
    QList<double> samples;
    // Past the busy first conversations, within the generated ones.
    int conversation = InboxBenchData().conversations / 20;
    for (auto _ : state) {
        state.PauseTiming();
        QEventLoop quiet;
        QTimer::singleShot(InboxController::revisionReloadIntervalMs + 10, &quiet, &QEventLoop::quit);
        quiet.exec();
        const QString id = u"wa:bench:%1"_s.arg(++conversation);
        const QString contact
            = db.scalar(u"SELECT contact_id FROM unified_conversation WHERE id=?;"_s, { id }).value_or(QString());
        if (contact.isEmpty()) {
            state.SkipWithError(qPrintable(u"no conversation %1 in the generated database"_s.arg(id)));
            break;
        }
        if (!db.run(u"UPDATE unified_conversation SET last_ts=? WHERE id=?;"_s, { ++s_clock, id })) {
            state.SkipWithError(qPrintable(db.lastError()));
            break;
        }
        state.ResumeTiming();

        QEventLoop loop;
        const QMetaObject::Connection shown
            = QObject::connect(&inbox.controller, &InboxController::reloadCompleted, &loop, [&] {
                  if (firstContactOf(inbox.model) == contact)
                      loop.quit();
              });
        QElapsedTimer timer;
        timer.start();
        inbox.manager.bumpInboxRevision();
        loop.exec();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        QObject::disconnect(shown);
        samples << ms;
        state.SetIterationTime(ms / 1000);
    }
    state.counters["median_ms"] = median(samples);
    std::printf("revision to list model: median %.2f ms over %lld changes (target < 25 ms)\n", median(samples),
                static_cast<long long>(samples.size()));
}
BENCHMARK(revisionToListModel)->UseManualTime()->Iterations(BenchSmoke::iterations(40))->Unit(benchmark::kMillisecond);

// Baseline: the contact list read alone, on the application's connection, with nothing around it.
void contactListRead(benchmark::State& state)
{
    LocalDB& db = s_inbox->database;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ContactQueries(db).fetchContacts(InboxFilter::all, std::nullopt, InboxController::contactLimit));
}
BENCHMARK(contactListRead)->Unit(benchmark::kMillisecond);

// What an engine prints for the import: one event line per message.
QByteArray burstOutput()
{
    QByteArray out;
    for (int i = 0; i < burstMessages; ++i) {
        const QString chat = u"49170%1@s.whatsapp.net"_s.arg(i % burstChats, 7, 10, QLatin1Char('0'));
        const QJsonObject event { { "type", "message" },
                                  { "convExternalId", chat },
                                  { "convTitle", "Import" },
                                  { "body", u"imported message %1"_s.arg(i) },
                                  { "providerMsgId", u"I%1"_s.arg(i) },
                                  { "ts", s_clock + 1 + i },
                                  { "sender", chat } };
        out += "@@PAVONET@@" + QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
    }
    return out;
}

// Not timed: how many reloads a burst of ingested messages causes, when each read of the engine's pipe arrives in its
// own turn of the event loop, as it does from a running engine.
void countReloadsOfABurst()
{
    Inbox& inbox = *s_inbox;
    int revisions = 0;
    int applied = 0;
    int resets = 0;
    int rowChanges = 0;
    int rowMoves = 0;
    int rowInserts = 0;
    QObject::connect(&inbox.manager, &EngineManager::inboxRevisionChanged, [&revisions] { ++revisions; });
    QObject::connect(&inbox.controller, &InboxController::reloadCompleted, [&applied] { ++applied; });
    QObject::connect(&inbox.model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QObject::connect(&inbox.model, &QAbstractItemModel::dataChanged, [&rowChanges] { ++rowChanges; });
    QObject::connect(&inbox.model, &QAbstractItemModel::rowsMoved, [&rowMoves] { ++rowMoves; });
    QObject::connect(&inbox.model, &QAbstractItemModel::rowsInserted, [&rowInserts] { ++rowInserts; });

    const QByteArray output = burstOutput();
    const QUuid account = QUuid::createUuid();
    EngineLineSplitter splitter;
    int bursts = 0;
    for (qsizetype at = 0; at < output.size(); at += pipeChunkBytes) {
        QList<EngineEvent> events;
        for (const QByteArray& line :
             splitter.feed(QByteArrayView(output).sliced(at).first(std::min(pipeChunkBytes, output.size() - at)))) {
            if (const std::optional<QByteArrayView> json = EngineEvents::payload(line)) {
                if (std::optional<EngineEvent> event = EngineEvents::decode(*json))
                    events << *event;
            }
        }
        emit inbox.manager.eventsReceived(account, events);
        ++bursts;
        // The turn ends: timers due now run, as they would before the next read of the pipe.
        QCoreApplication::processEvents();
    }
    // Let the last reload of the burst come (it waits for its interval), and every read that was started finish and
    // be applied or dropped.
    QEventLoop last;
    QTimer::singleShot(2 * InboxController::revisionReloadIntervalMs, &last, &QEventLoop::quit);
    last.exec();
    for (int round = 0; round < 5; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    std::printf("burst of %d messages in %d pipe reads: %d revisions, %d list reloads applied, %d model resets, "
                "%d row updates, %d row moves, %d row inserts (target: a handful)\n",
                burstMessages, bursts, revisions, applied, resets, rowChanges, rowMoves, rowInserts);
}
} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    QCoreApplication app(argc, argv);

    // The generated file is kept between runs (see DatabaseBench); this benchmark writes, so it works on a copy.
    const QString folder = BenchHome::dataFolder();
    const QString generated = folder + QStringLiteral("/inbox.db");
    if (!InboxBenchData().ensure(generated)) {
        qCritical("InboxListBench: cannot generate %s", qPrintable(generated));
        return 1;
    }
    QTemporaryDir copyDir;
    const QString path = copyDir.filePath(u"qorvlocal.db"_s);
    if (!QFile::copy(generated, path)) {
        qCritical("InboxListBench: cannot copy %s", qPrintable(generated));
        return 1;
    }
    s_inbox = std::make_unique<Inbox>(path);
    s_inbox->settle();

    const int status = BenchRatio::runAndPrint(
        argc, argv, { { "revisionToListModel/iterations:40/manual_time", "contactListRead" } });
    countReloadsOfABurst();
    s_inbox.reset();
    return status;
}
