// Plays the application's use of its database file until it is killed: opens the file through LocalDB, as the
// application's workers do, runs each line of its standard input as statements, and answers "ok" or
// "failed: <reason>" per line. The line "look" reads, as the application's connection does all the time, then looks
// at the file as the application's timer does, and answers "ok" or "gone". "settle" looks until whatever changed of
// the file was told, and with no fault armed until saving can go on (a minute at most), then answers as "look" does.
// Other lines run as one transaction each (lines of PRAGMA and VACUUM on their own). "checkpoint" copies the log into
// the file as the application does after its commits, and answers "ok" or "failed: <reason>". "notice" answers
// "notice: <what the open told>" or "none"; "question" answers "asked" when the start asked whether to read in the
// changes left beside the file, else "none". "fault <file> <operation> <n> <effect>" arms the program's file layer
// (FileFaults: a full disk, an I/O error, a kill or a stop on the nth write, sync, truncation or rename of the
// database, its log, its index or its map) and answers "ok"; "fault off" disarms it. PAVONET_FAULT, holding the same
// four words, arms it before the open.
//
//   db_host <database> [--apply | --keep]
//
// The start is the application's: the changes left beside the file are examined first, and where they cannot be shown
// to belong to it, the question is answered with the button it offers first ("Keep Them Aside", or "Apply Them" when
// the file is not whole without them), with --apply "Apply Them", with --keep "Keep Them Aside".
//
// Exit codes: 2 usage, 3 the file could not be opened, after the line "refused: <why>".

#include "db/DatabaseGuard.h"
#include "db/LocalDB.h"
#include "db/LogProof.h"
#include "doubles/FileFaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

namespace {
struct Asked
{
    bool asked = false;
    // What was done about the changes, as the application tells it.
    std::optional<QString> notice;
};

// The application's start: the changes left beside the file are examined, the question asked when they cannot be
// shown to belong to it, and its answer carried out before the open.
Asked askAboutChangesLeftBeside(const QString& path, std::optional<bool> apply)
{
    if (!LogProof::hasWork(path))
        return {};
    const LogProof proof = LogProof::examine(path);
    const bool ask = proof.asks();
    if (!ask && !proof.heldElsewhere) {
        // The open takes this result while the file and its log are unchanged, as the application's does.
        LogProof::remember(path, proof);
        return {};
    }
    const LogProof::CarriedOut done = LogProof::carryOut(path, proof, ask && apply.value_or(proof.applyByDefault()));
    return { ask, done.notice.isEmpty() ? std::nullopt : std::optional<QString>(done.notice) };
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::optional<bool> apply;
    if (argc == 3 && (std::strcmp(argv[2], "--apply") == 0 || std::strcmp(argv[2], "--keep") == 0))
        apply = std::strcmp(argv[2], "--apply") == 0;
    if (argc != 2 && !apply) {
        std::fputs("usage: db_host <database> [--apply | --keep]\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (const std::string wrong = FileFaults::watch(argv[1]); !wrong.empty()) {
        std::fprintf(stderr, "db_host: PAVONET_FAULT: %s\n", wrong.c_str());
        return 2;
    }
    const Asked asked = askAboutChangesLeftBeside(path, apply);
    LocalDB db(path, LocalDB::Schema::Skip);
    if (!db.isOpen() || db.openError()) {
        if (db.openError()) {
            std::printf("refused: %s\n", qPrintable(*db.openError()));
            std::fflush(stdout);
        }
        return 3;
    }
    QStringList notices;
    for (const std::optional<QString>& notice : { asked.notice, db.openNotice() }) {
        if (notice && !notice->isEmpty())
            notices << *notice;
    }
    // Whether a fault was armed and not disarmed since (it may have struck already).
    bool faulted = qEnvironmentVariableIsSet("PAVONET_FAULT");
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "look") {
            std::puts(!db.scalar(QStringLiteral("PRAGMA schema_version;")) || db.fileGone() ? "gone" : "ok");
        } else if (line == "settle") {
            const QDeadlineTimer deadline(60'000);
            // With no fault armed, also until the guard began the round that a full disk kept it from beginning.
            const auto stopped = [&path, &faulted] {
                const std::shared_ptr<DatabaseGuard> guard = DatabaseGuard::existing(path);
                return !faulted && guard && guard->paused() == DatabaseGuard::Pause::Stopped;
            };
            // A look first: what changed since the last is seen by it.
            db.fileGone();
            while ((!db.fileSettled() || stopped()) && !deadline.hasExpired()) {
                db.fileGone();
                QThread::msleep(2);
            }
            std::puts(db.fileGone() ? "gone" : "ok");
        } else if (line == "notice") {
            std::printf("%s\n",
                        notices.isEmpty() ? "none" : qPrintable(QStringLiteral("notice: ") + notices.join(u' ')));
        } else if (line == "question") {
            std::puts(asked.asked ? "asked" : "none");
        } else if (line.rfind("fault ", 0) == 0) {
            const std::string wrong = FileFaults::arm(line.substr(6));
            if (wrong.empty())
                faulted = line != "fault off";
            std::printf("%s\n", wrong.empty() ? "ok" : ("failed: " + wrong).c_str());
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
