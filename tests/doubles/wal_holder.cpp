// Holds a database file's write-ahead log the way a running application does until it is killed: opens the file in
// WAL mode with checkpoints off, runs the statements given, prints "ready", then waits for its end; with "close",
// closes the connection as a program that is done reading does, and exits.
//
//   wal_holder <database> <statements> [close]
//
// Exit codes: 2 usage, 3 the statements failed.

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "close") == 0)) {
        std::fputs("usage: wal_holder <database> <statements> [close]\n", stderr);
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
    if (argc == 4)
        return sqlite3_close(db) == SQLITE_OK ? 0 : 3;
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        pause();
}
