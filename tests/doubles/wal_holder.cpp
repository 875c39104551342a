// Holds a database file's write-ahead log the way a running application does until it is killed: opens the file in
// WAL mode with checkpoints off, runs the statements given, prints "ready", then waits for its end.
//
//   wal_holder <database> <statements>
//
// Exit codes: 2 usage, 3 the statements failed.

#include <sqlite3.h>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: wal_holder <database> <statements>\n", stderr);
        return 2;
    }
    sqlite3* db = nullptr;
    char* error = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK
        || sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;", nullptr, nullptr, &error)
            != SQLITE_OK
        || sqlite3_exec(db, argv[2], nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "wal_holder: %s\n", error ? error : sqlite3_errmsg(db));
        return 3;
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        pause();
}
