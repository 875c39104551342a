#pragma once

#include "work/console/WorkConsoleConfig.h"
#include "work/console/WorkConsoleSnapshot.h"

#include <QString>

class LocalDB;

// Reads one snapshot of the work console. Runs on a worker over that worker's own connection; touches no QObject.
class WorkConsoleReader final
{
public:
    WorkConsoleReader() = delete;

    static constexpr int contextLimit = 100;
    // Sessions, agents, items (each item tab's and lane's too), evidence, decisions and memory.
    static constexpr int listLimit = 50;
    static constexpr int chatLimit = 100;
    static constexpr int askLimit = 120;

    // The module's contexts and, for the context whose id is `selectedContextId` (else the most recently updated
    // one), every list of the console and the item lists of the tabs that context offers. The module is
    // `config.moduleKey()`.
    static WorkConsoleSnapshot read(LocalDB& db, const WorkConsoleConfig& config, const QString& selectedContextId);

    // The stored context the console works on: the one with that id among `contexts`, else the first; none when
    // there are no contexts.
    static std::optional<WorkContextRow> selectedPersistentContext(const QList<WorkContextRow>& contexts,
                                                                   const QString& selectedContextId);
    // The project key of the console's asks: the selected stored context's slug, else "empty-" + the module key.
    static QString askKey(const std::optional<WorkContextRow>& context, const QString& moduleKey);
};
