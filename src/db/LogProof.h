#pragma once

#include "db/DatabaseFiles.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Whether a write-ahead log found beside the database file at a start (left by a crash, a kill, a power cut) may be
// read into it: only when the file is shown to be the one the log was written for, or the user says so. Read into
// another file (a backup put back, a copy from elsewhere), the log would mix the two, or damage the file.
//
// Shown takes two things, both from the file's map (DatabaseMap): the log continues the round of the log the map was
// brought up to, and the file holds what the map says at every page the log does not write (the log rewrites the
// others whole). The second is told by the file's size and times when they are as the map noted them (nothing can set
// a file's change time back), else by reading every page.
class LogProof final
{
public:
    enum class Outcome {
        // No log with a committed transaction beside the file.
        NoLog,
        // Another program holds the log: it is in use, not left behind.
        InUse,
        Shown,
        // The log must not be read into the file.
        NotShown,
        // Whether it may could not be told: the file or its map could not be read.
        NotChecked,
    };

    Outcome outcome = Outcome::NoLog;
    // Why, for NotShown and NotChecked, in words that follow "because" in a sentence for the user.
    QString reason;
    // A log set aside by an earlier run that the file was shown to be written for, given back as the log.
    std::optional<QString> restoredFrom;
    // Where the transactions were kept that the log was cut short of: made after the file changed under the last run,
    // before that run could tell whether another file had come in, they may have been made from its pages.
    std::optional<QString> cutTail;
    // Whether every page of the file was read to tell.
    bool readWhole = false;
    // Read whole, the file was found to hold the log's every transaction already: each page the log writes holds its
    // last version, and the file ends where the log leaves the database.
    bool alreadyIn = false;

    // `progress(done, total)` is called now and then while the file is read; false from it stops the reading
    // (NotChecked). Reads no more than the file's map and a few of its pages unless the file changed since the map
    // was brought up to date.
    static LogProof examine(const QString& path, const std::function<bool(qint64, qint64)>& progress = {});
    // Whether examine() has anything to look at: a log beside the file, or one an earlier run set aside with its map.
    // Cheap: names and sizes only.
    static bool hasWork(const QString& path);
    // The user's word that the log beside the file belongs to it: the file's map is made again from the file as it is
    // and the log, so that the next examine() shows it. False when the map could not be written.
    [[nodiscard]] static bool accept(const QString& path);
    // Keeps a result for the next examine() of the path in this process, for as long as the file and its log do not
    // change: the check that ran before the window leaves nothing to do for the connection that opens the file.
    static void remember(const QString& path, const LogProof& proof);
};
