#pragma once

#include "base/Result.h"
#include "db/WorkRows.h"

#include <QString>

class LocalDB;

// A new context saved from a create sheet. The slug is the context's key in its module: a context that already holds
// it is another one, and saving over it would take its kind, subtitle, owner, reference and metadata.
class NewWorkContext final
{
public:
    NewWorkContext() = delete;

    // Inserts the context in one press and gives its id. A slug already held fails with a message that names the
    // holder, calling both by `noun` ("process"), and leaves the holder as it is; so do a missing table and a refused
    // or busy write, with their own reasons.
    static Result<QString> save(LocalDB& db, const WorkContextDraft& draft, const QString& noun);
};
