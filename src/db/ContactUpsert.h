#pragma once

#include "db/DbValue.h"

#include <QList>
#include <QString>

#include <optional>

// The two upserts that make sure a contact and its identity exist: "ct:" + channel + ":" + handle in the workspace,
// named by the handle only when it is created. A title renames a contact whose name came from a message (or is still
// the handle), never one named by its engine, the address book or the user. The identity keeps an e-mail or phone it
// learned before when the handle reveals none. Shared by the plain write and the ingestion's kept statements.
struct ContactUpsert
{
    struct Step
    {
        QString sql;
        QList<DbValue> values;
    };

    QString contactId;
    Step contact;
    Step identity;

    static ContactUpsert make(const QString& channel, const QString& handle, const std::optional<QString>& title,
                              const QString& workspaceId, qint64 now);
};
