#pragma once

#include "base/Result.h"
#include "db/DevRows.h"
#include "db/OpsRows.h"

#include <QList>
#include <QString>

#include <optional>

class LocalDB;

// The requirements document and browser sessions of a development project, over the application's connection.
// Built where used; holds nothing but the connection.
class DevQueries final
{
public:
    explicit DevQueries(LocalDB& db)
        : m_db(db)
    {
    }

    std::optional<DevSRSRow> fetchDevSRS(const QString& projectId);
    // Writes the default document for a project that has none; an existing document is never touched.
    Result<void> seedDevSRS(const OpsProjectRow& project);
    // The project's sessions, most recently updated first.
    QList<DevBrowserSessionRow> fetchDevBrowserSessions(const QString& projectId, int limit);
    // Writes the project's one session row, created and updated now. An existing row keeps its project and creation
    // time, and its capture path when the new one is empty. A missing table skips the write.
    Result<void> upsertDevBrowserSession(const DevBrowserSessionWrite& session);
    // The figures of the work items, with one lane per list of statuses, and of the memory entries of `module` (of
    // the context, when given) as DevWorkCounts tells, into `counts`; 0 for a missing table.
    void countDevWorkItems(const QString& module, const std::optional<QString>& contextId,
                           const QList<QStringList>& laneStatuses, DevWorkCounts& counts);
    void countDevMemory(const QString& module, const std::optional<QString>& contextId, DevWorkCounts& counts);

private:
    LocalDB& m_db;
};
