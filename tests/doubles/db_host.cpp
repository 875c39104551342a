// Plays the application's use of its database file until it is killed: opens the file through LocalDB, as the
// application's workers do, runs each line of its standard input as statements, and answers "ok" or
// "failed: <reason>" per line. The line "look" reads, as the application's connection does all the time, then looks
// at the file as the application's timer does, and answers "ok" or "gone". "settle" looks until whatever changed of
// the file was told (a minute at most), then answers as "look" does. Other lines run as one transaction each (lines
// of PRAGMA and VACUUM on their own). "checkpoint" copies the log into the file as the
// application does after its commits, and answers "ok" or "failed: <reason>". "notice" answers "notice: <what the
// open told>" or "none".
//
//   db_host <database>
//
// Exit codes: 2 usage, 3 the file could not be opened.

#include "db/LocalDB.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <optional>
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
        if (line == "look") {
            std::puts(!db.scalar(QStringLiteral("PRAGMA schema_version;")) || db.fileGone() ? "gone" : "ok");
        } else if (line == "settle") {
            const QDeadlineTimer deadline(60'000);
            // A look first: what changed since the last is seen by it.
            db.fileGone();
            while (!db.fileSettled() && !deadline.hasExpired()) {
                db.fileGone();
                QThread::msleep(2);
            }
            std::puts(db.fileGone() ? "gone" : "ok");
        } else if (line == "notice") {
            std::printf("%s\n", db.openNotice() ? qPrintable(QStringLiteral("notice: ") + *db.openNotice()) : "none");
        } else if (line == "checkpoint") {
            if (db.checkpoint())
                std::puts("ok");
            else
                std::printf("failed: %s\n", qPrintable(db.lastError()));
        } else {
            // As the application writes: a transaction of a press, which a gone file, or one being told, refuses.
            const QString sql = QString::fromStdString(line);
            const bool alone = sql.startsWith(QLatin1String("PRAGMA")) || sql.startsWith(QLatin1String("VACUUM"));
            std::optional<LocalDB::Transaction> transaction;
            if (!alone)
                transaction.emplace(db);
            if ((alone || transaction->isActive()) && db.exec(sql) && (alone || transaction->commit()))
                std::puts("ok");
            else
                std::printf("failed: %s\n", qPrintable(db.lastError()));
        }
        std::fflush(stdout);
    }
    return 0;
}
