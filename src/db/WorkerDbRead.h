#pragma once

#include "base/WorkerRead.h"
#include "db/LocalDB.h"

#include <QString>

#include <utility>

namespace WorkerDbDetail {
// The worker's connection skips the schema: the application's connection applied it. It makes no file either: a
// file deleted under the application fails the read rather than reading as a new, empty one.
template<class Read> auto onOwnConnection(const QString& path, Read&& read)
{
    return [path, read = std::forward<Read>(read)]() mutable {
        LocalDB reader(path, LocalDB::Schema::Skip, LocalDB::Threads::Any, LocalDB::Missing::Fail);
        return read(reader);
    };
}
} // namespace WorkerDbDetail

// A read of the database file at `path` on a worker over a connection of its own (WAL lets it run beside the
// application's writer): `read(LocalDB&)` returns a value, which `deliver` receives on the reader's thread if it is
// still the newest read of `slot`.
template<class Read, class Deliver>
void readOnWorker(WorkerRead& slot, const QString& path, Read&& read, Deliver&& deliver)
{
    slot.start(WorkerDbDetail::onOwnConnection(path, std::forward<Read>(read)), std::forward<Deliver>(deliver));
}

// The same for a read whose every result is wanted, not only the newest: delivered while `receiver` lives.
template<class Read, class Deliver>
void readOnWorker(QObject* receiver, const QString& path, Read&& read, Deliver&& deliver)
{
    runOnWorker(receiver, WorkerDbDetail::onOwnConnection(path, std::forward<Read>(read)),
                std::forward<Deliver>(deliver));
}
