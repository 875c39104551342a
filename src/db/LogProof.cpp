#include "db/LogProof.h"

#include "db/DatabaseMap.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Pages read between two calls of the progress callback.
constexpr quint32 progressPages = 1024;
// A file this large without a map that tells it is mapped by examine(), while a window shows the reading.
constexpr qint64 mapAheadBytes = 16 * 1024 * 1024;

// What examine() found for a path, kept for the next one while the file and its log are as they were.
struct Remembered
{
    DatabaseFiles::Stamp file;
    std::optional<DatabaseFiles::Stamp> log;
    LogProof proof;
};

QMutex& rememberedMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, Remembered>& remembered()
{
    static QHash<QString, Remembered> results;
    return results;
}

// Reads page n (from 1); past the file's end it reads as zeros, as through SQLite. Empty when the read failed.
QByteArray readPage(int fd, quint32 page, int pageSize, QString& error)
{
    QByteArray bytes(pageSize, '\0');
    qsizetype done = 0;
    while (done < pageSize) {
        const ssize_t got
            = ::pread(fd, bytes.data() + done, size_t(pageSize - done), off_t(page - 1) * pageSize + done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
        if (got == 0)
            break;
        done += got;
    }
    return bytes;
}

LogProof notShown(const QString& reason, bool readWhole = false)
{
    LogProof proof;
    proof.outcome = LogProof::Outcome::NotShown;
    proof.reason = reason;
    proof.readWhole = readWhole;
    return proof;
}

// Whether the file holds at every page what the map says, or, at a page the log writes, one of the log's copies of it
// (a checkpoint of the log's own may have copied some), up to the database's size after the log's last transaction
// (pages past it are cut off when the log is read in). Then the file is the map's with part of the log copied in:
// read in whole, the log gives exactly the state it was written to make.
LogProof comparePages(const QString& path, const DatabaseMap& map, const DatabaseFiles::CommittedLog& log,
                      const std::function<bool(qint64, qint64)>& progress, bool strict)
{
    LogProof proof;
    proof.readWhole = true;
    // A descriptor of our own: no connection of this process holds the file yet (see LocalDB), so closing it drops
    // no lock of ours.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        proof.outcome = LogProof::Outcome::NotChecked;
        proof.reason = QStringLiteral("the database file could not be read: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return proof;
    }
    const quint64 zeros = DatabaseMap::zeroPageHash(log.pageSize);
    // Strict: every page exactly as the map holds it, the file no longer than it.
    const quint32 total = strict ? std::max<quint32>(log.databasePages, quint32(map.pages.size())) : log.databasePages;
    QHash<quint32, QSet<quint64>> copies;
    QHash<quint32, quint64> last;
    for (qsizetype frame = 0; frame < log.framePages.size(); ++frame) {
        copies[log.framePages[frame]].insert(log.frameHashes[frame]);
        last.insert(log.framePages[frame], log.frameHashes[frame]);
    }
    struct stat info
    {
    };
    const bool sized = ::fstat(fd, &info) == 0;
    bool alreadyIn = sized && info.st_size == qint64(total) * log.pageSize;
    proof.outcome = LogProof::Outcome::Shown;
    for (quint32 page = 1; page <= total; ++page) {
        if (progress && page % progressPages == 1 && !progress(page - 1, total)) {
            proof.outcome = LogProof::Outcome::NotChecked;
            proof.reason = QStringLiteral("the check was stopped");
            break;
        }
        QString error;
        const QByteArray bytes = readPage(fd, page, log.pageSize, error);
        if (bytes.isEmpty()) {
            proof.outcome = LogProof::Outcome::NotChecked;
            proof.reason = QStringLiteral("the database file could not be read: %1").arg(error);
            break;
        }
        const quint64 expected = page <= quint32(map.pages.size()) ? map.pages[int(page) - 1] : zeros;
        const quint64 held = DatabaseMap::hashPage(bytes.constData(), bytes.size());
        // A page the log writes may also lie past the file's end: a checkpoint that copied the whole log cut the file
        // to a smaller database, and the log then grew it again (a map that could not be written since still counts
        // the pages before the cut). Read in, the log gives it whole.
        const bool pastEnd = sized && qint64(page) * log.pageSize > qint64(info.st_size) && copies.contains(page);
        if (held != expected && (strict || (!copies.value(page).contains(held) && !pastEnd))) {
            proof = notShown(QStringLiteral("the database file is not the one they were written for"), true);
            break;
        }
        if (const auto found = last.constFind(page); found != last.cend() && *found != held)
            alreadyIn = false;
    }
    ::close(fd);
    proof.alreadyIn = proof.outcome == LogProof::Outcome::Shown && alreadyIn;
    if (proof.outcome == LogProof::Outcome::Shown && progress)
        progress(total, total);
    return proof;
}

// The log as far as it may be read in: a map that notes a cut in its round ends it there.
DatabaseFiles::CommittedLog trusted(const std::optional<DatabaseMap>& map, const DatabaseFiles::CommittedLog& log)
{
    if (map && map->header.cut && log.salts == map->header.salts && log.frames() > map->header.cutFrames)
        return log.upTo(map->header.cutFrames);
    return log;
}

// The log against the map: shown, not shown, or none when only reading the file's pages can tell.
std::optional<LogProof> proveWithoutReading(const QString& path, const std::optional<DatabaseMap>& map,
                                            const DatabaseFiles::CommittedLog& log)
{
    if (!map)
        return notShown(QStringLiteral("nothing beside it tells what the file held when they were made"));
    if (!map->header.hasRound || !map->header.notedAhead)
        return notShown(QStringLiteral("the file's map noted no such changes (a backup of it was put back, or another "
                                       "program made them)"));
    if (!map->continuedBy(log) || !map->notesUpTo(trusted(map, log)))
        return notShown(QStringLiteral("they were made on another state of the database file"));
    const std::optional<DatabaseFiles::Stamp> stat = DatabaseFiles::statOf(path);
    if (!stat || stat->size == 0)
        return notShown(QStringLiteral("the database file is missing or empty"));
    if (DatabaseFiles::sameStat(*stat, map->header.stat) && !map->header.racy) {
        LogProof proof;
        proof.outcome = LogProof::Outcome::Shown;
        return proof;
    }
    if (!map->header.pagesKnown)
        return notShown(QStringLiteral("the database file changed since they were accepted"));
    return std::nullopt;
}

LogProof prove(const QString& path, const std::optional<DatabaseMap>& map, const DatabaseFiles::CommittedLog& log,
               const std::function<bool(qint64, qint64)>& progress, bool strict = false)
{
    LogProof proof;
    if (std::optional<LogProof> told = proveWithoutReading(path, map, log))
        proof = *told;
    else
        proof = comparePages(path, *map, trusted(map, log), progress, strict);
    // The file is the one they were written for, but the last of them were made after it changed under the run, before
    // the run could tell whether another file had come in: they may hold another file's pages. Read in only in part,
    // the log would give a state that was never the last; it is kept whole, with the file, instead.
    if (proof.outcome == LogProof::Outcome::Shown && trusted(map, log).frames() < log.frames()) {
        const bool readWhole = proof.readWhole;
        proof = notShown(QStringLiteral("the last of them were made after the database file changed under Pavonet, "
                                        "before it could tell whether another file had come in"),
                         readWhole);
        proof.fileShown = true;
    }
    return proof;
}

QString checkAlone(const QString& path);

// A log an earlier run set aside, with the map it was set aside with: given back when the file is shown to be the one
// it was written for and it holds transactions the map's pages do not. Only the newest is looked at.
// The logs this process kept aside as it started: the file was judged against them just then, and the notice that
// names their kept set names its map as it is.
QSet<QString>& keptHere()
{
    static QSet<QString> logs;
    return logs;
}

// Whether the file at the path, shown to hold the kept map's pages, is not the one they were written for as it was
// left: another file than the very one the kept map describes (a copy holding its pages may be any backup taken
// before them, put back for the state it holds; a file made since under the same number has another birth), or that
// very file as a later run left it: the map beside it notes another round than the kept one, or the same round
// further on, or none (a clean quit), and names that file or holds the kept map's pages (a backup of the same file
// opened and written alike, or one copied over it in place).
bool movedOnSince(const QString& path, const DatabaseMap& kept)
{
    const std::optional<DatabaseFiles::Stamp> file = DatabaseFiles::statOf(path);
    if (!file || !DatabaseFiles::sameFile(*file, kept.header.stat))
        return true;
    const std::optional<DatabaseMap> current = DatabaseMap::read(DatabaseMap::fileFor(path));
    if (!current)
        return false;
    const DatabaseMap::Header& now = current->header;
    if (now.hasRound == kept.header.hasRound && now.salts == kept.header.salts
        && now.roundChecksum == kept.header.roundChecksum && now.frames == kept.header.frames)
        return false;
    return DatabaseFiles::sameFile(now.stat, *file)
        || (now.pagesKnown && now.pageSize == kept.header.pageSize && current->pages == kept.pages);
}

LogProof examineSetAside(const QString& path, const std::function<bool(qint64, qint64)>& progress)
{
    LogProof none;
    if (DatabaseFiles::logInUseElsewhere(path))
        return none;
    // Only the newest: a log kept after another holds commits made since, on whatever file was at the path then, which
    // giving back an older one would undo, also where that log cannot come back itself (kept without its map, by
    // "Apply Them" or with no round noted).
    const QList<QPair<QString, QString>> logs = DatabaseFiles::setAsideLogs(path);
    if (logs.isEmpty())
        return none;
    const auto& [logFile, tag] = logs.first();
    {
        const QMutexLocker lock(&rememberedMutex());
        if (keptHere().contains(logFile))
            return none;
    }
    const QString mapFile = DatabaseFiles::keptName(path, QStringLiteral("-map"), tag);
    if (!QFileInfo::exists(mapFile))
        return none;
    const std::optional<DatabaseFiles::CommittedLog> log = DatabaseFiles::committedLog(logFile);
    const std::optional<DatabaseMap> map = DatabaseMap::read(mapFile);
    if (!log || !map || (log->salts == map->header.salts && trusted(map, *log).frames() <= map->header.frames))
        return none;
    // Given back only to the very file it was set aside from, page for page: an older copy of it (a backup of the
    // same round) put back is what the user chose to open, not the file the log was written for.
    LogProof proof = prove(path, map, *log, progress, true);
    // Unless that very file holds, besides the map's pages, some of the log's and is not whole alone: a checkpoint
    // wrote them while another program copied the same bytes over it in place. The log is part of it then. Holding
    // other pages too, and not whole, it is another file copied over it in place as the checkpoint wrote, with pages
    // of both: neither it nor the log is opened.
    QString mixedBecause;
    if (proof.outcome == LogProof::Outcome::NotShown && !proof.fileShown && proof.readWhole) {
        const std::optional<DatabaseFiles::Stamp> file = DatabaseFiles::statOf(path);
        if (file && DatabaseFiles::sameFile(*file, map->header.stat)) {
            mixedBecause = checkAlone(path);
            if (!mixedBecause.isEmpty()) {
                const LogProof torn = prove(path, map, *log, progress, false);
                if (torn.outcome == LogProof::Outcome::Shown && !torn.alreadyIn) {
                    proof = torn;
                    mixedBecause.clear();
                }
            }
        }
    }
    if (!mixedBecause.isEmpty()) {
        LogProof mixed;
        mixed.mixed
            = QStringLiteral("Pavonet did not open the database %1: it is not whole (%2). Another file was "
                             "copied over it while Pavonet was running, and Pavonet may have been writing into "
                             "it as it came in, so it holds pages of both. Copy the file you meant to put there "
                             "over it again while Pavonet is closed. Its changes not yet in the file are kept as %3.")
                  .arg(path, mixedBecause, logFile);
        qWarning().noquote() << "LogProof:" << mixed.mixed;
        return mixed;
    }
    // Nor to a file a later run went on with: the map beside it is that run's, and the file is as it left it. Its
    // last commit is the file's state now, even where the file holds the map's pages again (a backup of the same
    // file opened and written alike), and the log would take it back to the run it was kept from.
    if (proof.outcome == LogProof::Outcome::Shown && movedOnSince(path, *map))
        proof
            = notShown(QStringLiteral("Pavonet went on with the database file since they were kept"), proof.readWhole);
    // Looked at again once: reading the file at every start would cost its size each time. The map stays in the
    // kept set under another name.
    const auto seen = [&mapFile, &path, &tag] {
        QString error;
        (void)DatabaseFiles::renameFile(mapFile, DatabaseFiles::keptName(path, QStringLiteral("-map-seen"), tag),
                                        error);
    };
    if (proof.outcome == LogProof::Outcome::NotShown) {
        seen();
        // The file it was written for is back, but the log cannot be read into it whole: the file joins the kept
        // set as it is now, since it is written from here on.
        const QString file = DatabaseFiles::keptName(path, QString(), tag);
        QString error;
        if (proof.fileShown && !QFileInfo::exists(file) && !DatabaseFiles::copyFile(path, file, error))
            qWarning().noquote() << "LogProof: a copy of" << path << "could not be kept:" << error;
        qInfo().noquote() << "LogProof:" << logFile << "is kept aside:" << proof.reason;
    }
    if (proof.outcome == LogProof::Outcome::Shown && proof.alreadyIn) {
        // A copy of the file taken after they were copied in: nothing to give back.
        seen();
        qInfo().noquote() << "LogProof:" << logFile << "is kept aside: the file at" << path << "holds it already";
        return none;
    }
    if (proof.outcome != LogProof::Outcome::Shown)
        return none;
    const QString logPath = DatabaseFiles::logPathOf(path);
    QFile::remove(logPath);
    QString error;
    if (!DatabaseFiles::renameFile(logFile, logPath, error)) {
        qWarning().noquote() << "LogProof: could not give" << logFile << "back as" << logPath;
        return none;
    }
    // The index set aside with it is rebuilt from the log by the first connection.
    QFile::remove(DatabaseFiles::keptName(path, QStringLiteral("-shm"), tag));
    QFile::remove(DatabaseMap::fileFor(path));
    (void)DatabaseFiles::renameFile(mapFile, DatabaseMap::fileFor(path), error);
    proof.restoredFrom = logFile;
    qInfo().noquote() << "LogProof: gave back" << logFile << "to" << path << "(the file it was written for)";
    return proof;
}
} // namespace

namespace {
// Whether reading the log in would change nothing: the file holds every page the log writes as the log leaves it, and
// ends where the log leaves the database. Reads only those pages.
bool holdsLogAlready(const QString& path, const DatabaseFiles::CommittedLog& log)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    bool holds = ::fstat(fd, &info) == 0 && info.st_size == qint64(log.databasePages) * log.pageSize;
    QHash<quint32, quint64> last;
    for (qsizetype frame = 0; frame < log.framePages.size(); ++frame)
        last.insert(log.framePages[frame], log.frameHashes[frame]);
    for (auto it = last.cbegin(); holds && it != last.cend(); ++it) {
        if (it.key() > log.databasePages)
            continue;
        QString error;
        const QByteArray bytes = readPage(fd, it.key(), log.pageSize, error);
        holds = !bytes.isEmpty() && DatabaseMap::hashPage(bytes.constData(), bytes.size()) == it.value();
    }
    ::close(fd);
    return holds;
}

// What SQLite's check found first, as one line: it may begin with the name of the database checked.
QString checkFinding(const char* row)
{
    QString found = QString::fromUtf8(row);
    found.remove(QStringLiteral("*** in database main ***"));
    return found.simplified();
}

// SQLite's check of the file as it is, without the log beside it ("immutable": the log is not read, no lock is
// taken). Empty when the file is whole; else the first thing the check found.
QString checkAlone(const QString& path)
{
    const QByteArray uri
        = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + QByteArrayLiteral("?immutable=1");
    sqlite3* db = nullptr;
    QString found;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        found = QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot be opened");
    } else {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1);", -1, &statement, nullptr) != SQLITE_OK)
            found = QString::fromUtf8(sqlite3_errmsg(db));
        else if (sqlite3_step(statement) != SQLITE_ROW)
            found = QString::fromUtf8(sqlite3_errmsg(db));
        else if (const auto* line = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                 qstrcmp(line, "ok") != 0)
            found = checkFinding(line);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return found;
}

// The file with the changes left beside it could not be read in, and is not whole without them.
QString notWholeAlone(const QString& path, const QString& finding)
{
    return QStringLiteral("Pavonet did not open the database %1: it is not whole without the changes saved beside it "
                          "(%2), and they stay beside it. It tries again at the next start.")
        .arg(path, finding);
}

bool heldFileElsewhere(const QString& path)
{
    const std::optional<DatabaseFiles::Stamp> held = DatabaseFiles::statOf(DatabaseFiles::heldPathOf(path));
    const std::optional<DatabaseFiles::Stamp> file = DatabaseFiles::statOf(path);
    return held && (!file || held->device != file->device || held->inode != file->inode);
}

// Whether the file the last run had open ("-held") is the twin the run left when the same database was put back at the
// path under it: the map names the file at the path (the run took it for its own) and the held file holds exactly the
// map's pages. Nothing was copied into either since, so the held one holds nothing the file at the path did not.
bool heldIsTwin(const QString& path)
{
    const std::optional<DatabaseMap> map = DatabaseMap::read(DatabaseMap::fileFor(path));
    const std::optional<DatabaseFiles::Stamp> file = DatabaseFiles::statOf(path);
    if (!map || !file || !map->header.pagesKnown || map->header.pageSize <= 0
        || !DatabaseFiles::sameFile(map->header.stat, *file))
        return false;
    DatabaseFiles::CommittedLog none;
    none.pageSize = map->header.pageSize;
    none.databasePages = quint32(map->pages.size());
    const LogProof proof = comparePages(DatabaseFiles::heldPathOf(path), *map, none, {}, true);
    return proof.outcome == LogProof::Outcome::Shown && proof.alreadyIn;
}

// Completes a kept set that a kill cut short: the log went aside first, and the file it was written for, the last
// run's under its second name, was not yet renamed in with it (the guard keeping them as the file went, a start
// keeping a log aside). Only the newest kept log, when it holds commits past what the map beside the path holds, and
// only when that file is shown to be the one it was written for, as a log beside the path is: the map noted its very
// round, and the file holds the map's pages (a map put back with a backup may note an older part of the same round,
// which another run's file no longer holds). The map goes in too, as the guard keeps it, so that the log comes back
// should the file it describes be put back.
struct Completed
{
    // What the user is told of the set completed, else empty.
    QString notice;
    // Why the file could not be kept with the log it was written for, else empty: the file is not to be opened (the
    // file at the path may hold its very bytes, but is written from then on), and the next start tries again.
    QString failed;
};

Completed completeKeptSet(const QString& path, const std::function<bool(qint64, qint64)>& progress)
{
    if (!heldFileElsewhere(path) || DatabaseFiles::logInUseElsewhere(path))
        return {};
    const QList<QPair<QString, QString>> logs = DatabaseFiles::setAsideLogs(path);
    if (logs.isEmpty())
        return {};
    const auto& [logFile, tag] = logs.first();
    const QString file = DatabaseFiles::keptName(path, QString(), tag);
    if (QFileInfo::exists(file))
        return {};
    const QString mapFile = DatabaseMap::fileFor(path);
    const std::optional<DatabaseMap> map = DatabaseMap::read(mapFile);
    const std::optional<DatabaseFiles::CommittedLog> log = DatabaseFiles::committedLog(logFile);
    const QString held = DatabaseFiles::heldPathOf(path);
    if (!map || !log || log->frames() <= map->header.frames)
        return {};
    // Only a file that last changed before the log was kept: the one the run had open stopped changing as it ended,
    // while a "-held" put back since with a backup of the folder (which holds the pages the map notes as well, a copy
    // taken before the log's commits) changed as it was put back. No tool that puts a file back sets its change time.
    const std::optional<DatabaseFiles::Stamp> heldStat = DatabaseFiles::statOf(held);
    const std::optional<DatabaseFiles::Stamp> logStat = DatabaseFiles::statOf(logFile);
    if (!heldStat || !logStat || heldStat->changedNs > logStat->changedNs)
        return {};
    // A file that holds the log already went on without it (a move took the log in), and a later run had it open. One
    // whose log runs on past a change of the file under the run is still the file it was written for.
    if (const LogProof proof = prove(held, map, *log, progress);
        (proof.outcome != LogProof::Outcome::Shown && !proof.fileShown) || proof.alreadyIn)
        return {};
    QString error;
    if (!DatabaseFiles::renameFile(held, file, error)) {
        qWarning().noquote() << "LogProof: the file" << logFile
                             << "was written for could not be kept with it:" << error;
        return { {},
                 QStringLiteral("%1 could not be kept as %2, with the changes it had kept for it as %3 (%4)")
                     .arg(held, file, logFile, error) };
    }
    // Not named: the start looks at the log with it next, and moves it on.
    const QString keptMap = DatabaseFiles::keptName(path, QStringLiteral("-map"), tag);
    if (!QFileInfo::exists(keptMap)
        && !QFileInfo::exists(DatabaseFiles::keptName(path, QStringLiteral("-map-seen"), tag)))
        (void)DatabaseFiles::copyFile(mapFile, keptMap, error);
    const QString notice = QStringLiteral("The database file Pavonet had open when it last stopped without closing was "
                                          "kept as %1, with the changes it had kept as %2.")
                               .arg(file, logFile);
    qInfo().noquote() << "LogProof:" << notice;
    return { notice, {} };
}

// The kept set the log beside the path belongs to, where the guard kept the file it was written for, with its map, as
// that file went and could not keep the log itself (a full disk, an I/O error), which stayed at the path: the newest
// set with a file, holding its map and no log, and the log shown to be that file's as a log beside the path is (the
// map noted its very round, the file holds the map's pages). Its tag, else empty.
QString setOwedTheLog(const QString& path, const DatabaseFiles::CommittedLog& log)
{
    const QList<QPair<QString, QString>> files = DatabaseFiles::keptFiles(path, QString());
    if (files.isEmpty())
        return {};
    const auto& [file, tag] = files.first();
    if (QFileInfo::exists(DatabaseFiles::keptName(path, QStringLiteral("-wal"), tag)))
        return {};
    const std::optional<DatabaseMap> map
        = DatabaseMap::read(DatabaseFiles::keptName(path, QStringLiteral("-map"), tag));
    if (!map)
        return {};
    const LogProof proof = prove(file, map, log, {});
    return proof.outcome == LogProof::Outcome::Shown ? tag : QString();
}

// Whether the file's map is missing or does not tell the file as it is now.
bool mapBehind(const QString& path, const DatabaseFiles::Stamp& file)
{
    const std::optional<DatabaseMap> map = DatabaseMap::read(DatabaseMap::fileFor(path));
    return !map || !map->header.pagesKnown || map->header.racy || !DatabaseFiles::sameStat(map->header.stat, file);
}

// A map made afresh from the file, with no round: the guard then knows the file the moment it opens it. Not saved
// when the file changed while it was read.
void mapAhead(const QString& path, const std::function<bool(qint64, qint64)>& progress)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const std::optional<DatabaseFiles::Stamp> before = DatabaseFiles::statOf(path);
    QByteArray header(DatabaseFiles::headerSize, '\0');
    const bool read = before && ::pread(fd, header.data(), size_t(header.size()), 0) == header.size();
    // The page size as the database's header gives it (at 16, big-endian; 1 stands for 65536).
    const quint32 stored = read ? (quint32(uchar(header[16])) << 8) | quint32(uchar(header[17])) : 0;
    const int pageSize = stored == 1 ? 65536 : int(stored);
    DatabaseMap map;
    bool whole = read && pageSize >= 512 && (pageSize & (pageSize - 1)) == 0;
    const auto total = whole ? quint32((before->size + pageSize - 1) / pageSize) : 0;
    for (quint32 page = 1; whole && page <= total; ++page) {
        if (progress && page % progressPages == 1 && !progress(page - 1, total)) {
            whole = false;
            break;
        }
        QString error;
        const QByteArray bytes = readPage(fd, page, pageSize, error);
        whole = !bytes.isEmpty();
        if (whole)
            map.pages << DatabaseMap::hashPage(bytes.constData(), bytes.size());
    }
    ::close(fd);
    const std::optional<DatabaseFiles::Stamp> after = DatabaseFiles::statOf(path);
    if (!whole || !after || !DatabaseFiles::sameStat(*before, *after))
        return;
    map.header.pageSize = pageSize;
    map.header.stat = *after;
    // Taken so soon after the file last changed that another change in the same tick would not show: only its pages
    // tell then, and the guard reads them again.
    map.header.racy = !DatabaseFiles::fineChangeTimes(path)
        && QDateTime::currentMSecsSinceEpoch() - after->changedNs / 1'000'000 < 100;
    if (map.save(DatabaseMap::fileFor(path)))
        qInfo().noquote() << "LogProof: mapped" << path << "before opening it";
}

QString joined(const QStringList& files)
{
    return files.join(QStringLiteral(", "));
}
} // namespace

LogProof LogProof::examine(const QString& path, const std::function<bool(qint64, qint64)>& progress)
{
    const std::optional<DatabaseFiles::Stamp> file = DatabaseFiles::statOf(path);
    const std::optional<DatabaseFiles::Stamp> logStat = DatabaseFiles::statOf(DatabaseFiles::logPathOf(path));
    {
        const QMutexLocker lock(&rememberedMutex());
        const auto found = remembered().constFind(path);
        if (found != remembered().cend() && file && DatabaseFiles::sameStat(found->file, *file)
            && found->log.has_value() == logStat.has_value()
            && (!logStat || DatabaseFiles::sameStat(*found->log, *logStat)))
            return found->proof;
    }
    // Before anything looks at the kept logs or the last run's file.
    const QString completed = completeKeptSet(path, progress).notice;
    const bool elsewhere = heldFileElsewhere(path);
    const bool twin = elsewhere && heldIsTwin(path);
    const std::optional<DatabaseFiles::CommittedLog> log = DatabaseFiles::committedLog(DatabaseFiles::logPathOf(path));
    if (!log) {
        LogProof proof = examineSetAside(path, progress);
        proof.heldElsewhere = elsewhere;
        proof.heldTwin = twin;
        proof.completed = completed;
        if (proof.outcome == Outcome::NoLog && proof.mixed.isEmpty() && file && file->size > mapAheadBytes
            && mapBehind(path, *file) && !DatabaseFiles::logInUseElsewhere(path))
            mapAhead(path, progress);
        return proof;
    }
    if (DatabaseFiles::logInUseElsewhere(path)) {
        LogProof proof;
        proof.outcome = Outcome::InUse;
        return proof;
    }
    const std::optional<DatabaseMap> map = DatabaseMap::read(DatabaseMap::fileFor(path));
    LogProof proof;
    if (holdsLogAlready(path, *log)) {
        // Read in, it changes nothing: as after a clean quit that ended just before the log was deleted.
        proof.outcome = Outcome::Shown;
        proof.alreadyIn = true;
    } else {
        proof = prove(path, map, *log, progress);
    }
    proof.heldElsewhere = elsewhere;
    proof.heldTwin = twin;
    proof.completed = completed;
    proof.roundNoted = map && map->continuedBy(*log);
    if (proof.outcome == Outcome::NotShown || proof.outcome == Outcome::NotChecked) {
        proof.owedTo = setOwedTheLog(path, *log);
        // The file at the path is not whole without a log that is another file's: that log would not make it so.
        if (proof.owedTo.isEmpty())
            proof.aloneBroken = checkAlone(path);
    }
    return proof;
}

bool LogProof::hasWork(const QString& path)
{
    if (QFileInfo(DatabaseFiles::logPathOf(path)).size() > DatabaseFiles::logHeaderSize || heldFileElsewhere(path))
        return true;
    for (const auto& [logFile, tag] : DatabaseFiles::setAsideLogs(path)) {
        if (QFileInfo::exists(DatabaseFiles::keptName(path, QStringLiteral("-map"), tag)))
            return true;
    }
    const std::optional<DatabaseFiles::Stamp> file = DatabaseFiles::statOf(path);
    return file && file->size > mapAheadBytes && mapBehind(path, *file);
}

LogProof::Kept LogProof::keepAside(const QString& path, const LogProof& proof)
{
    Kept kept;
    QStringList notices;
    // The file is not opened: the start tries again. What was kept before is told first.
    const auto notOpened = [&kept, &notices](const QString& notice) {
        kept.complete = false;
        kept.notice = (notices << notice).join(QLatin1Char(' '));
        qWarning().noquote() << "LogProof.keepAside:" << kept.notice;
        return kept;
    };
    const bool keepLog = proof.outcome == Outcome::NotShown || proof.outcome == Outcome::NotChecked;
    bool keepHeld = heldFileElsewhere(path);
    if (!keepLog && !keepHeld)
        return kept;
    if (keepHeld) {
        // A kept set the file is owed to, which the look before could not complete (a full disk), or which this start
        // left so (its rename of the file after the log failed): never removed as a twin, nor kept apart from it.
        const Completed completed = completeKeptSet(path, {});
        if (!completed.failed.isEmpty()) {
            return notOpened(QStringLiteral("Pavonet did not open the database %1: the file it had open when it last "
                                            "stopped without closing, %2. It opens the file once that file is kept.")
                                 .arg(path, completed.failed));
        }
        if (!completed.notice.isEmpty())
            notices << completed.notice;
        keepHeld = heldFileElsewhere(path);
    }
    const QString held = DatabaseFiles::heldPathOf(path);
    // The file the last run had open, another one renamed over it since, is the file of the log beside the path only
    // when the map noted that log's round (the map is the last run's): a log that came back with a backup is the
    // backup's.
    const bool heldIsTheLogs = keepHeld && keepLog && proof.roundNoted;
    // The file the last run had open, kept apart from the log, gets a copy of it: made first, so that where there is
    // no room for it nothing is moved, the file is not opened, and the next start tries again. Otherwise one of the
    // two files the log may be for would be kept without it.
    const QString logCopy = DatabaseFiles::logPathOf(path) + QStringLiteral(".copying");
    QFile::remove(logCopy);
    const auto dropLogCopy = qScopeGuard([&logCopy] { QFile::remove(logCopy); });
    if (keepLog && keepHeld && !heldIsTheLogs && QFileInfo::exists(DatabaseFiles::logPathOf(path))) {
        if (QString error; !DatabaseFiles::copyFile(DatabaseFiles::logPathOf(path), logCopy, error)) {
            return notOpened(
                QStringLiteral("Pavonet did not open the database %1: the changes saved beside it when it "
                               "last stopped without closing cannot be shown to belong to it (%2), and a "
                               "copy of them could not be kept with the file it had open then (%3). Nothing "
                               "was changed; it tries again at the next start.")
                    .arg(path, proof.reason, error));
        }
    }
    QString lost;
    if (keepHeld && !heldIsTheLogs) {
        // The file the last run had open, with no log of its own left beside the path: kept under a tag of its own,
        // unless the file at the path holds the very same bytes. Kept before the log beside the path goes aside: a
        // kill between the two leaves that log beside the path, for the next start to keep again, and never this
        // file kept without it.
        const QString heldTag = DatabaseFiles::setAsideTag(path);
        const QString file = DatabaseFiles::keptName(path, QString(), heldTag);
        if (!keepLog && (proof.heldTwin || DatabaseFiles::sameBytes(held, path))) {
            QFile::remove(held);
        } else {
            // Whose the log beside the path is nothing tells (no map noted its round): it may be this file's, and a
            // copy goes with it too, first, so that a kill before the file follows leaves one copy more, not less.
            const QString heldLog = DatabaseFiles::keptName(path, QStringLiteral("-wal"), heldTag);
            QString error;
            const bool withLog = QFileInfo::exists(logCopy);
            // Where either rename fails, the log beside the path is not moved either, and the file is not opened: the
            // next start finds them as this one did.
            if (withLog
                && (!DatabaseFiles::renameFile(logCopy, heldLog, error)
                    || !DatabaseFiles::renameFile(held, file, error))) {
                return notOpened(QStringLiteral("Pavonet did not open the database %1: the file it had open when it "
                                                "last stopped without closing could not be kept with a copy of the "
                                                "changes saved beside it (%2). It tries again at the next start.")
                                     .arg(path, error));
            }
            if (withLog || DatabaseFiles::renameFile(held, file, error)) {
                kept.files << file;
                if (withLog)
                    kept.files << heldLog;
                notices << (withLog ? QStringLiteral("The database file Pavonet had open when it last stopped without "
                                                     "closing is not the one at %1 now. It was kept as %2, with a copy "
                                                     "of the changes as %3, since they may be its.")
                                          .arg(path, file, heldLog)
                                    : QStringLiteral("The database file Pavonet had open when it last stopped without "
                                                     "closing is not the one at %1 now. It was kept as %2.")
                                          .arg(path, file));
            } else {
                lost = QStringLiteral("%1 could not be kept").arg(held);
            }
        }
    }
    if (keepLog) {
        // The log the guard could not keep as the file it was written for went (a full disk) joins that file's set.
        const std::optional<DatabaseFiles::CommittedLog> beside
            = keepHeld ? std::nullopt : DatabaseFiles::committedLog(DatabaseFiles::logPathOf(path));
        const QString owed = beside ? setOwedTheLog(path, *beside) : QString();
        const QString tag = owed.isEmpty() ? DatabaseFiles::setAsideTag(path) : owed;
        const QString file = DatabaseFiles::keptName(path, QString(), tag);
        QString fileRole;
        // The file at the path may be the one they were written for (nothing could tell; a file that is not the
        // map's may still be the log's own, put back with it): kept as it is now, since the application writes into
        // it from here on. Made first: without it nothing is moved, and the file is not to be opened (the disk is
        // full, say), so nothing is lost.
        if (!owed.isEmpty()) {
            fileRole = QStringLiteral("the database file they were written for, kept before as %1").arg(file);
        } else if (!heldIsTheLogs) {
            QString error;
            if (!DatabaseFiles::copyFile(path, file, error)) {
                return notOpened(
                    QStringLiteral("Pavonet did not open the database %1: the changes saved beside it when "
                                   "it last stopped without closing cannot be shown to belong to it (%2), "
                                   "and a copy of the file could not be kept with them first (%3). It opens "
                                   "the file once there is room for the copy.")
                        .arg(path, proof.reason, error));
            }
            kept.files << file;
            fileRole = QStringLiteral("the database file as it was as %1").arg(file);
        }
        QString log;
        QStringList besides;
        const QList<DatabaseFiles::Moved> moved = DatabaseFiles::setAside(path, false, tag);
        if (QFileInfo::exists(DatabaseFiles::logPathOf(path))) {
            // The log stayed beside the file (the rename failed: an I/O error, say), and SQLite would read it into a
            // file it may not be for: everything goes back as it was, and the file is not opened.
            DatabaseFiles::putBack(moved);
            if (!heldIsTheLogs && owed.isEmpty())
                QFile::remove(file);
            return notOpened(QStringLiteral("Pavonet did not open the database %1: the changes saved beside it when it "
                                            "last stopped without closing cannot be shown to belong to it (%2), and "
                                            "they could not be kept aside. They stay beside it, and it tries again at "
                                            "the next start.")
                                 .arg(path, proof.reason));
        }
        for (const DatabaseFiles::Moved& set : moved) {
            kept.files << set.to;
            if (set.from == DatabaseFiles::logPathOf(path))
                log = set.to;
            else
                besides << set.to;
        }
        // The last run's file joins the log after it, as when the guard keeps them as the file goes: a kill between
        // the two leaves the log kept and the file under its second name, and the next start completes the set
        // (completeKeptSet). The other way round, the file was kept alone and the log, left at the path, was kept
        // under another tag with the file put in place.
        if (heldIsTheLogs) {
            QString error;
            if (DatabaseFiles::renameFile(held, file, error)) {
                kept.files << file;
                fileRole = QStringLiteral("the database file Pavonet had open then as %1").arg(file);
            } else {
                lost = QStringLiteral("%1 could not be kept").arg(held);
            }
        }
        // The map goes with them only when it noted a round: only such a one can tell, at a later start, that the
        // file they were written for is back. Not when that file is the one at the path, written over in place: it is
        // opened and written from here on, and holds the map's pages again only as a backup of it put back, whose
        // state is then the one chosen (the map beside the path tells nothing of the runs between: it came back too).
        const QString map = DatabaseMap::fileFor(path);
        const QString keptMap = DatabaseFiles::keptName(path, QStringLiteral("-map"), tag);
        const std::optional<DatabaseMap> noted = DatabaseMap::read(map);
        const std::optional<DatabaseFiles::Stamp> atPath = DatabaseFiles::statOf(path);
        QString error;
        if (noted && noted->header.hasRound && noted->header.notedAhead
            && !(atPath && DatabaseFiles::sameFile(*atPath, noted->header.stat))
            && DatabaseFiles::copyFile(map, keptMap, error)) {
            kept.files << keptMap;
            besides << keptMap;
        }
        if (!log.isEmpty()) {
            const QMutexLocker lock(&rememberedMutex());
            keptHere().insert(log);
        }
        QString where = log.isEmpty() ? joined(besides) : log;
        if (!fileRole.isEmpty())
            where += QStringLiteral(", with ") + fileRole;
        if (!log.isEmpty() && !besides.isEmpty())
            where += QStringLiteral(" (and %1)").arg(joined(besides));
        notices << (proof.outcome == Outcome::NotShown
                        ? QStringLiteral("Pavonet opened the database %1 without the changes saved beside it when it "
                                         "last stopped without closing: %2, as when a backup is put back. They were "
                                         "kept as %3.")
                              .arg(path, proof.reason, where)
                        : QStringLiteral("Pavonet opened the database %1 without the changes saved beside it when it "
                                         "last stopped without closing: it could not check that they belong to it "
                                         "(%2). They were kept as %3.")
                              .arg(path, proof.reason, where));
    }
    if (!lost.isEmpty())
        notices << QStringLiteral("Not kept: %1.").arg(lost);
    kept.notice = notices.join(QLatin1Char(' '));
    if (!kept.notice.isEmpty())
        qWarning().noquote() << "LogProof.keepAside:" << kept.notice;
    return kept;
}

LogProof::Applied LogProof::apply(const QString& path)
{
    Applied result;
    const QString logPath = DatabaseFiles::logPathOf(path);
    const QString tag = DatabaseFiles::setAsideTag(path);
    const QString before = DatabaseFiles::keptName(path, QString(), tag);
    const QString log = DatabaseFiles::keptName(path, QStringLiteral("-wal"), tag);
    QString error;
    // The file as it was and the log are kept first: applying changes the user's file, and the result may be regretted.
    if (!DatabaseFiles::copyFile(path, before, error) || !DatabaseFiles::copyFile(logPath, log, error)) {
        QFile::remove(before);
        result.notice = QStringLiteral("The changes saved beside the database %1 were not applied: the file as it is "
                                       "could not be kept first (%2).")
                            .arg(path, error);
        return result;
    }
    QStringList kept { before, log };
    if (heldFileElsewhere(path)) {
        // The file the last run had open, another one renamed over it since: a kept set of its own, whatever the log
        // does to the file at the path, with a copy of the log. The log may be that run's even where the map beside
        // the path does not note its round: a backup put back brings its own map, which knows nothing of the run.
        const QString heldTag = DatabaseFiles::setAsideTag(path);
        const QString held = DatabaseFiles::keptName(path, QString(), heldTag);
        const QString heldLog = DatabaseFiles::keptName(path, QStringLiteral("-wal"), heldTag);
        if (DatabaseFiles::renameFile(DatabaseFiles::heldPathOf(path), held, error)) {
            kept << held;
            if (DatabaseFiles::copyFile(logPath, heldLog, error))
                kept << heldLog;
        }
    }
    // Checked through the log first: a mixture is never copied into the file. `broken` when the check found the result
    // not whole; any other failure (an I/O error, a full disk) left it unchecked or not wholly written.
    sqlite3* db = nullptr;
    QString found;
    bool broken = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        found = QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot be opened");
    } else {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1);", -1, &statement, nullptr) != SQLITE_OK
            || sqlite3_step(statement) != SQLITE_ROW) {
            found = QString::fromUtf8(sqlite3_errmsg(db));
        } else if (const auto* line = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                   qstrcmp(line, "ok") != 0) {
            found = checkFinding(line);
            broken = true;
        }
        sqlite3_finalize(statement);
        if (found.isEmpty()
            && sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr) != SQLITE_OK)
            found = QString::fromUtf8(sqlite3_errmsg(db));
        if (!found.isEmpty())
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    sqlite3_close(db);
    if (found.isEmpty()) {
        found = checkAlone(path);
        broken = !found.isEmpty();
    }
    if (!found.isEmpty()) {
        // Put back as it was: the kept file copied back whole, else, with no room for a copy, itself renamed back,
        // which needs none. A checkpoint that failed on the way may have copied part of the log into the file; without
        // its log that file was mixed. The index goes: it may say part of the log is in the file.
        const QString back = path + QStringLiteral(".putback");
        QFile::remove(back);
        QString putBack;
        const bool copiedBack = DatabaseFiles::copyFile(before, back, putBack)
            && std::rename(QFile::encodeName(back).constData(), QFile::encodeName(path).constData()) == 0;
        QFile::remove(back);
        const bool renamedBack = !copiedBack
            && std::rename(QFile::encodeName(before).constData(), QFile::encodeName(path).constData()) == 0;
        if (!copiedBack && !renamedBack) {
            // Nothing could be put back: the file is then whole only with its log. Both stay as they are, and the
            // file is not opened; the next start finds them as after a crash.
            result.mayOpen = false;
            result.notice = QStringLiteral("Applying the changes saved beside the database %1 when Pavonet last "
                                           "stopped without closing left it broken (%2), and the file could not be "
                                           "put back as it was (%3), so Pavonet did not open it: the changes stay "
                                           "beside it for the next start. The file as it was and the changes are also "
                                           "kept as %4.")
                                .arg(path, found, putBack, joined(kept));
            qWarning().noquote() << "LogProof.apply:" << result.notice;
            return result;
        }
        QFile::remove(DatabaseFiles::indexPathOf(path));
        // The log goes back beside the file as it was, unless the result was found broken with a copy of the file
        // kept: then they are kept aside together.
        const bool logBeside = (!broken || renamedBack)
            && std::rename(QFile::encodeName(log).constData(), QFile::encodeName(logPath).constData()) == 0;
        if (renamedBack)
            kept.removeOne(before);
        if (logBeside) {
            kept.removeOne(log);
        } else {
            QFile::remove(logPath);
        }
        if (!broken && logBeside) {
            // Not applied for a fault of the disk, not for what the changes are: everything is as before, and the
            // next start tries again. The file is not opened without them: it may not be whole alone.
            QFile::remove(before);
            kept.removeOne(before);
            result.mayOpen = false;
            result.notice = QStringLiteral("Pavonet did not open the database %1: the changes saved beside it when it "
                                           "last stopped without closing could not be read into it (%2). The file "
                                           "was left as it was, with them beside it, and Pavonet tries again at the "
                                           "next start.")
                                .arg(path, found);
        } else if (renamedBack) {
            result.notice = QStringLiteral("Applying the changes saved beside the database %1 when Pavonet last "
                                           "stopped without closing left it broken (%2), and there was no room for a "
                                           "copy of the file as it was (%3): the file itself was put back as it was%4.")
                                .arg(path, found, putBack,
                                     logBeside ? QStringLiteral(", with the changes beside it") : QString());
        } else {
            result.notice = QStringLiteral("Applying the changes saved beside the database %1 when Pavonet last "
                                           "stopped without closing left it broken (%2), so the file was put back as "
                                           "it was.")
                                .arg(path, found);
        }
        // What stays kept: the changes with the file as it was, and the last run's file, kept apart above.
        if (!kept.isEmpty())
            result.notice += (kept.contains(log) ? QStringLiteral(" The changes stay kept as %1.")
                                                 : QStringLiteral(" Kept as well: %1."))
                                 .arg(joined(kept));
        qWarning().noquote() << "LogProof.apply:" << result.notice;
        return result;
    }
    // The map no longer tells the file: the guard maps it afresh.
    QFile::remove(DatabaseMap::fileFor(path));
    {
        const QMutexLocker lock(&rememberedMutex());
        remembered().remove(path);
    }
    result.applied = true;
    result.notice = QStringLiteral("Pavonet read into the database %1 the changes saved beside it when it last stopped "
                                   "without closing, as you chose. The file as it was before, and the changes, are "
                                   "kept as %2.")
                        .arg(path, joined(kept));
    qInfo().noquote() << "LogProof.apply:" << result.notice;
    return result;
}

LogProof::CarriedOut LogProof::carryOut(const QString& path, const LogProof& proof, bool apply)
{
    QStringList notices { proof.completed };
    bool mayOpen = true;
    const auto keep = [&] {
        const Kept kept = keepAside(path, proof);
        notices << kept.notice;
        mayOpen = kept.complete;
    };
    if (apply) {
        const Applied applied = LogProof::apply(path);
        notices << applied.notice;
        if (!applied.mayOpen) {
            mayOpen = false;
        } else if (!applied.applied && QFileInfo::exists(DatabaseFiles::logPathOf(path))) {
            // Kept aside all the same, unless the file is not whole without them: it is not opened alone.
            if (proof.aloneBroken.isEmpty()) {
                keep();
            } else {
                mayOpen = false;
                notices << notWholeAlone(path, proof.aloneBroken);
            }
        }
    } else {
        keep();
    }
    notices.removeAll(QString());
    return { notices.join(QLatin1Char(' ')), mayOpen };
}

void LogProof::remember(const QString& path, const LogProof& proof)
{
    const std::optional<DatabaseFiles::Stamp> file = DatabaseFiles::statOf(path);
    if (!file)
        return;
    const QMutexLocker lock(&rememberedMutex());
    remembered().insert(path, { *file, DatabaseFiles::statOf(DatabaseFiles::logPathOf(path)), proof });
}
