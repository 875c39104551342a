#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Plays, from a seed, a sequence of what users, their tools and other programs do to the application's database
// file (the application's writes and checkpoints, another program's writes and checkpoints of every kind, a reader
// holding a snapshot, touch, copies out, a crash and a new start, a quit, the same bytes put back in place or by a
// rename) and of what replaces it (an older copy put in place or by a rename, another database copied over it, the
// file moved away and back, deleted, a backup put back after a crash, with and without its side files), against the
// application's use of it in a process of its own (tests/doubles/db_host), killed as a crash kills it. After every
// step it checks what the guard must hold:
//  - nothing committed is lost or made unreachable where nothing was replaced: a start opens every commit and asks
//    nothing;
//  - a file put in place is never changed by this application's log, and once it is told, writes fail;
//  - a file restored is exactly the backup or exactly the state before the crash, never a mixture;
//  - the user is told what happened: the file gone, or the changes left beside it kept.
class GuardActs final
{
public:
    struct Options
    {
        // The test programs: the application's use of the file, and a reader that holds a snapshot.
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
};
