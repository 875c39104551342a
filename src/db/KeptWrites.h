#pragma once

#include "base/Result.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

class LocalDB;

// The writes that store a result the user waited for (an assistant's answer, a transcript, evidence made in the
// background), which must not be lost because another program holds the write lock. Each is one transaction, tried
// at once on the application's connection with a press's lock wait (LocalDB::pressLockWaitMs). When the lock stays
// taken, or the disk or memory failed for a moment, it is kept and tried again on a worker's own connection until it
// commits, so the GUI thread never waits longer than that. Kept writes land one at a time in the order they came
// (a later one waits behind them without a try of its own), each once: a try runs only when none of the same writes
// runs, and never again after one committed.
//
// Belongs to the application's connection (LocalDB::kept()) and lives as long as it: a screen closed meanwhile loses
// nothing. When the connection closes, what is still kept gets one last try (finish()). GUI thread only.
class KeptWrites final : public QObject
{
    Q_OBJECT

public:
    // How long, in all, the last try at the end waits for another program's lock.
    static constexpr int finalWaitMs = 3000;
    // The pause between two tries on the worker; each try waits up to LocalDB::pressLockWaitMs for the lock.
    static constexpr int retryPauseMs = 100;

    explicit KeptWrites(LocalDB& db);
    ~KeptWrites() override;

    // Runs `writes(LocalDB&)`, which give a Result, as one transaction; `done(result)` gets their result, or the
    // failure that ended them for good, once, on this thread and only while `receiver` lives. The writes use only the
    // connection they are given and values they own, since a retry runs them on a worker. `action` names them in the
    // log and in a failure of the transaction itself ("Posting the answer"). True when they were kept, to be written
    // when the lock is free (`done` comes then); false when `done` has already run.
    template<class Writes, class Done>
    bool write(const QString& action, Writes&& writes, QObject* receiver, Done&& done);

    // Writes kept and not stored yet.
    qsizetype pendingCount() const { return m_queue.size(); }
    // The end: waits for a try still running on a worker, then tries what is left once more on the application's
    // connection, waiting at most finalWaitMs in all for the lock. What still cannot be stored is logged, by its
    // action, as lost. Nothing is delivered afterwards. Runs once; the destructor calls it.
    void finish();

signals:
    // pendingCount() changed.
    void pendingChanged();

private:
    enum class Outcome {
        Landed,
        Failed, // for a cause that will not pass: delivered as it is
        Again, // rolled back for a cause that may pass: kept
    };

    struct Kept
    {
        QString action;
        // Runs the writes on the connection and keeps their result; gives its failure message, none when it is ok.
        std::function<std::optional<QString>(LocalDB&)> writes;
        // Keeps a failure of the transaction itself as the result.
        std::function<void(const Failure&)> fail;
        // Hands the kept result to `done`.
        std::function<void()> deliver;
        // Held while a try runs, on whichever thread: two tries never overlap, and none follows a settled one.
        std::mutex mutex;
        // Landed, Failed, or Again once the last try gave it up.
        std::optional<Outcome> settled;
        QString lastFailure;
        int tries = 0;
    };

    bool add(std::shared_ptr<Kept> kept);
    // One try as one transaction on `db`, waiting at most `waitMs` for the lock; the `last` one gives up for good.
    static Outcome attempt(LocalDB& db, Kept& kept, int waitMs, bool last = false);
    void tryFirstOnWorker();
    void settleFirst(Outcome outcome);

    LocalDB& m_db;
    QList<std::shared_ptr<Kept>> m_queue;
    bool m_trying = false;
    bool m_finished = false;
};

template<class Writes, class Done>
bool KeptWrites::write(const QString& action, Writes&& writes, QObject* receiver, Done&& done)
{
    using Stored = std::invoke_result_t<std::decay_t<Writes>&, LocalDB&>;
    // Written by the try, under the item's mutex; read on this thread once the try has ended.
    auto result = std::make_shared<std::optional<Stored>>();
    auto kept = std::make_shared<Kept>();
    kept->action = action;
    kept->writes = [result, writes = std::forward<Writes>(writes)](LocalDB& db) mutable -> std::optional<QString> {
        result->emplace(writes(db));
        return (*result)->ok() ? std::nullopt : std::optional<QString>((*result)->error());
    };
    kept->fail = [result](const Failure& failure) { result->emplace(failure); };
    kept->deliver = [result, receiver = QPointer<QObject>(receiver), done = std::forward<Done>(done)]() mutable {
        if (receiver && *result)
            done(std::move(**result));
    };
    return add(std::move(kept));
}
