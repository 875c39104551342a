#pragma once

#include "db/SyncRows.h"
#include "db/WorkRows.h"

#include <QString>

#include <optional>

// The texts of the sync health card, derived from the rows the screen loaded: pure functions, any thread.
struct SyncHealthText
{
    enum class Tone { Ok, Running, Quiet, Failed, Warning };

    // "Bootstrap", "Inbox", ... for the known sources; any other source capitalised word by word.
    static QString sourceLabel(const QString& source);
    // Compared exactly: an upper-case or misspelt status is a failure.
    static Tone statusTone(const QString& status);
    // The tone of a row: as its status says, except that a run that ended "ok" with an error is a warning.
    static Tone rowTone(const SyncHealthRow& row);
    // The counters of a run, keys by code point, route keys and Booleans left out; empty when nothing is left.
    static QString countsSummary(const QString& countsJson);
    static QString detail(const SyncHealthRow& row);
    // Where the run went; empty when the row says nothing of it.
    static QString routeSummary(const SyncHealthRow& row);
    static QString inboxCursorTitle(const std::optional<SyncStateCursorRow>& cursor, qint64 nowMs);
    static QString inboxCursorDetail(const std::optional<SyncStateCursorRow>& cursor);
    static QString engineTitle(const EngineInfoRow& info);
    static QString engineDetail(const EngineInfoRow& info);
    // The local time of day in the short style, "never" below 1 ms.
    static QString timeOfDay(qint64 ms);
    static QString emptyRowsText(bool mcpRunning);
};
