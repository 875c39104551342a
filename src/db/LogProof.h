#pragma once

#include "db/DatabaseFiles.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Whether a write-ahead log found beside the database file at a start (left by a crash, a kill, a power cut) may be
// read into it: only when the file is shown to be the one the log was written for, or the user says so. Read into
// another file (a backup put back, a copy from elsewhere), the log would mix the two, or damage the file.
//
// Shown takes two things, both from the file's map (DatabaseMap): the map noted the log's very round before any commit
// of it could be on disk (the guard writes the map ahead of the log), and the file holds what the map says at every
// page the log does not write (the log rewrites the others whole). The second is told by the file's size and times
// when they are as the map noted them (nothing can set a file's change time back), else by reading every page. A log
// whose every page the file already holds as the log leaves it changes nothing and is shown whatever the map says.
//
// What cannot be shown is kept aside, never deleted: a kept set (DatabaseFiles::keptName) holds the log with the
// file it was written for, where that file still exists, until the user applies it or removes it.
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
    // Whether every page of the file was read to tell.
    bool readWhole = false;
    // Read whole, the file was found to hold the log's every transaction already: each page the log writes holds its
    // last version, and the file ends where the log leaves the database.
    bool alreadyIn = false;
    // NotShown though the file is the one the map describes: the log runs on past what the map trusts.
    bool fileShown = false;
    // The map noted the round of the log beside the file before its first commit: the log is the last run's, whatever
    // file is at the path now.
    bool roundNoted = false;
    // For NotShown and NotChecked: what SQLite's check of the file without the log found wrong, empty when the file is
    // whole without it. Not whole, the log is part of it, and opening the file without it opens a broken database.
    QString aloneBroken;
    // For NotShown and NotChecked: the tag of the kept set whose file the log beside the path was shown to be written
    // for (the guard kept that file as it went, and could not keep the log: a full disk). The log is not this file's:
    // it joins that set, and nothing is asked. Empty otherwise.
    QString owedTo;
    // The file the last run had open ("<file>-held") is another file than the one at the path now: a crash, then
    // another file renamed over the path.
    bool heldElsewhere = false;
    // That file is the twin left when the same database was put back under the run: it holds nothing the file at the
    // path did not (told before anything maps the file afresh).
    bool heldTwin = false;
    // What the user is told of a kept set this start completed with the last run's file, where a kill had cut it
    // short between keeping the log and keeping that file; empty when there was none.
    QString completed;
    // Why the file is not opened, where the very file a kept log was written for holds other pages than that log's
    // map and is not whole: another file copied over it in place as a checkpoint wrote into it keeps pages of both, a
    // state nobody had. Empty otherwise; looked at again at every start until the file changes.
    QString mixed;

    // `progress(done, total)` is called now and then while the file is read; false from it stops the reading
    // (NotChecked). Reads no more than the file's map and a few of its pages unless the file changed since the map
    // was brought up to date. A file larger than a few MB whose map is missing or behind, with no log beside it, is
    // mapped here, where a window shows the reading, rather than after it opened, where saving would wait for it.
    static LogProof examine(const QString& path, const std::function<bool(qint64, qint64)>& progress = {});
    // Whether examine() has anything to look at: a log beside the file, one an earlier run set aside with its map, the
    // last run's file left under its second name, or a large file whose map is missing or behind. Cheap: names,
    // sizes and the map.
    static bool hasWork(const QString& path);

    // A kept set made by keepAside or apply: its files, and a notice for the user that names them.
    struct Kept
    {
        QStringList files;
        QString notice;
        // False when nothing was kept, and the file must not be opened: a copy of it could not be made first.
        bool complete = true;
    };
    // "Keep Them Aside": for NotShown and NotChecked, the log, its index and a copy of the map are renamed into a kept
    // set, with the file they were written for: the last run's file found under its second name, else a copy of the
    // file at the path unless its pages showed it to be another file (when that copy cannot be made, nothing is moved:
    // `complete` is false). Also keeps the last run's file when no log is left (heldElsewhere), first in the kept set
    // of a log it was written for that lacks it (when that rename fails, nothing else is done: `complete` is false).
    // Before any connection opens the file.
    static Kept keepAside(const QString& path, const LogProof& proof);

    struct Applied
    {
        bool applied = false;
        QString notice;
        // False when the file could be neither applied nor put back, and is left with its log as they were found.
        bool mayOpen = true;
    };
    // "Apply Them": reads the log beside the file into it, keeping the file as it was and the log in a kept set;
    // the file is checked afterwards and put back as it was when the check fails. The notice says what happened.
    // Before any connection opens the file.
    static Applied apply(const QString& path);

    // What the start's question answered does, before any connection opens the file: "Apply Them" (kept aside all the
    // same when it could not even begin), else "Keep Them Aside"; for a proof shown, what the last run had open is
    // kept when it is another file. The notices for the user, empty when there is nothing to tell.
    struct CarriedOut
    {
        QString notice;
        // False when the file must not be opened yet (Kept::complete).
        bool mayOpen = true;
    };
    static CarriedOut carryOut(const QString& path, const LogProof& proof, bool apply);
    // Whether the start asks about the changes beside the file: they cannot be shown to belong to it, nor to a file
    // kept before.
    bool asks() const { return (outcome == Outcome::NotShown || outcome == Outcome::NotChecked) && owedTo.isEmpty(); }
    // The answer the question offers first: "Apply Them" when the file is not whole without the changes.
    bool applyByDefault() const { return !aloneBroken.isEmpty(); }

    // Keeps a result for the next examine() of the path in this process, for as long as the file and its log do not
    // change: the check that ran before the window leaves nothing to do for the connection that opens the file.
    static void remember(const QString& path, const LogProof& proof);
};
