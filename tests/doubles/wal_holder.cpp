// Holds a database file's write-ahead log the way a running application does until it is killed: opens the file in
// WAL mode with checkpoints off, runs the statements given, prints "ready", then waits for its end; with "close",
// closes the connection as a program that is done reading does, and exits. With "loop", writes as another program
// that shares the file does (an engine, the MCP worker): SQLite's own checkpoints on, the statements run again and
// again, printing "ready" after the first time and "rounds <n>" after every hundredth, until it is killed. With
// "checkpoint", holds the file as a program that makes its own checkpoints does: SQLite's checkpoints on, the
// statements run, then a checkpoint asked for, then "ready", until it is killed.
//
//   wal_holder <database> <statements> [close | loop | checkpoint]
//
// Exit codes: 2 usage, 3 the statements failed.

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    const bool close = argc == 4 && std::strcmp(argv[3], "close") == 0;
    const bool loop = argc == 4 && std::strcmp(argv[3], "loop") == 0;
    const bool checkpoint = argc == 4 && std::strcmp(argv[3], "checkpoint") == 0;
    if (argc != 3 && !close && !loop && !checkpoint) {
        std::fputs("usage: wal_holder <database> <statements> [close | loop | checkpoint]\n", stderr);
        return 2;
    }
    sqlite3* db = nullptr;
    char* error = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK
        || sqlite3_exec(db,
                        loop || checkpoint ? "PRAGMA journal_mode=WAL;"
                                           : "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;",
                        nullptr, nullptr, &error)
            != SQLITE_OK
        || sqlite3_busy_timeout(db, 5000) != SQLITE_OK
        || sqlite3_exec(db, argv[2], nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "wal_holder: %s\n", error ? error : sqlite3_errmsg(db));
        return 3;
    }
    if (close)
        return sqlite3_close(db) == SQLITE_OK ? 0 : 3;
    // Busy when another program holds the checkpoint lock: that is no failure of the writes.
    if (checkpoint)
        sqlite3_exec(db, "PRAGMA wal_checkpoint;", nullptr, nullptr, nullptr);
    if (loop) {
        std::puts("ready");
        std::fflush(stdout);
        for (long rounds = 1;; ++rounds) {
            if (sqlite3_exec(db, argv[2], nullptr, nullptr, &error) != SQLITE_OK) {
                std::fprintf(stderr, "wal_holder: %s\n", error ? error : sqlite3_errmsg(db));
                return 3;
            }
            if (rounds % 100 == 0) {
                std::printf("rounds %ld\n", rounds);
                std::fflush(stdout);
            }
        }
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        pause();
}
