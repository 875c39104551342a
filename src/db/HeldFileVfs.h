#pragma once

struct sqlite3_file;

// SQLite's default file layer with two changes:
//  - A connection of this process that opens a database file which another connection of this process already holds
//    opens that very file, never another one put at its path since (DatabaseGuard::openInstead). Within a process
//    SQLite shares its locks on a file per inode; a connection on another inode at the same path would map the same
//    log index and write beside the others without them, and closing it would drop the locks they hold.
//  - A checkpoint or a write run on the connection through which the guard holds one of SQLite's locks of the log's
//    index (the checkpointer's, the writer's) keeps the lock as it ends, while the guard says so: no other program can
//    take it in between.
//  - Before a connection of this process writes the header of a new round of the log, the file's guard notes that
//    round in the map (DatabaseGuard::noteRound), as the log is written ahead of the file: a start after a crash reads
//    in only a round the map noted before any commit of it could be on disk. When the round cannot be noted, the
//    header is not written and the commit fails.
class HeldFileVfs final
{
public:
    HeldFileVfs() = delete;

    // The name to open connections with; registers the layer on first use.
    static const char* name();
    // Whether SQLite's own release of lock `lock` of the log's index (0 the writer's, 1 the checkpointer's), on the
    // connection whose database file this is (opened through the layer), is passed on. Any thread.
    static void keepLock(sqlite3_file* databaseFile, int lock, bool keep);
};
