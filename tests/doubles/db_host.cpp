// Plays the application's use of its database file until it is killed: opens the file through LocalDB, as the
// application's workers do, runs each line of its standard input as statements, and answers "ok" or
// "failed: <reason>" per line. The line "look" reads, as the application's connection does all the time, then looks
// at the file as the application's timer does, and answers "ok" or "gone".
//
//   db_host <database>
//
// Exit codes: 2 usage, 3 the file could not be opened.

#include "db/LocalDB.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: db_host <database>\n", stderr);
        return 2;
    }
    LocalDB db(QString::fromLocal8Bit(argv[1]), LocalDB::Schema::Skip);
    if (!db.isOpen() || db.openError())
        return 3;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "look")
            std::puts(!db.scalar(QStringLiteral("PRAGMA schema_version;")) || db.fileGone() ? "gone" : "ok");
        else if (db.exec(QString::fromStdString(line)))
            std::puts("ok");
        else
            std::printf("failed: %s\n", qPrintable(db.lastError()));
        std::fflush(stdout);
    }
    return 0;
}
