#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Plays, from a seed, a sequence of what users, their tools and other programs do to the application's database
// file, and of what goes wrong meanwhile, against the application's use of it in a process of its own
// (tests/doubles/db_host), killed as a crash kills it:
//  - the application's writes, large ones included, and checkpoints; its crashes and quits, and starts that answer
//    the question about changes left beside the file with "Keep Them Aside" or "Apply Them";
//  - another program's writes, checkpoints, VACUUM (also after a DELETE), a restore through SQLite's backup, schema
//    changes and large transactions; its own crash with and without its checkpoints; a reader holding a snapshot;
//  - touch, copies out, backups of the whole folder (the file with its map, its second name, its log and its index,
//    or some of them) by tar, cp -a, a sync tool's copy and rename, and a rename; the same bytes put back; what
//    replaces the file: an older copy, another database, a backup of the folder put back while it runs or after a
//    crash, the file moved away and back, deleted; the map deleted;
//  - faults of the application's own file layer (tests/doubles/FileFaults): a full disk or an I/O error on any write
//    or sync of the database, its log, its index or its map, and a kill at any of those calls, also during a start.
// After every step it checks what the guard must hold:
//  - the map vouches only for what it saw: a start after a plain crash, whatever the fault, opens with every commit
//    answered "ok" and asks nothing; a start opens exactly either the last committed state or the file put in place,
//    never a mixture, never a state merely equal to some earlier one kept aside;
//  - nothing is destroyed on a guess: every commit the opened file does not hold is in a kept set with the file it
//    was written for (one tag for the log, its index, its map and its file), wherever the act left that file; where
//    an overwrite in place destroyed the file, at least its log is kept; "Apply Them" keeps the file as it was and
//    the log it applied; every kept set is named where it is told;
//  - a file put in place is never written by the application, and once it is told, writes fail; other programs'
//    VACUUM, restores and schema changes are no replacement;
//  - every worker ends: a quit ends, also when its last checkpoint fails.
class GuardActs final
{
public:
    struct Options
    {
        // The test programs: the application's use of the file, and another program that holds it.
        QString dbHost;
        QString walHolder;
        // An empty folder of the sequence's own.
        QString folder;
        int steps = 24;
        // The database's size at the start, in MB.
        int megabytes = 1;
    };

    struct Result
    {
        // Empty when every check held; else the check that broke.
        QString broken;
        // The acts played, in order.
        QStringList acts;
    };

    static Result run(quint64 seed, const Options& options);

    // Fixed sequences of the same acts that once broke the guard, found by hand; each is checked as run() checks.
    static QStringList recipes();
    static Result recipe(const QString& name, const Options& options);
};
