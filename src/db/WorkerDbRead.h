#pragma once

#include "base/WorkerRead.h"
#include "db/LocalDB.h"

#include <QString>

#include <utility>

// A read of the database file at `path` on a worker over a connection of its own (WAL lets it run beside the
// application's writer): `read(LocalDB&)` returns a value, which `deliver` receives on the reader's thread if it is
// still the newest read of `slot`. The worker's connection skips the schema: the application's connection applied it.
template<class Read, class Deliver>
void readOnWorker(WorkerRead& slot, const QString& path, Read&& read, Deliver&& deliver)
{
    slot.start(
        [path, read = std::forward<Read>(read)]() mutable {
            LocalDB reader(path, LocalDB::Schema::Skip);
            return read(reader);
        },
        std::forward<Deliver>(deliver));
}
