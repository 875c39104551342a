#include "db/LogProof.h"

#include "db/DatabaseMap.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Pages read between two calls of the progress callback.
constexpr quint32 progressPages = 1024;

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
                      const std::function<bool(qint64, qint64)>& progress)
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
    const quint32 total = log.databasePages;
    QHash<quint32, QSet<quint64>> copies;
    QHash<quint32, quint64> last;
    for (qsizetype frame = 0; frame < log.framePages.size(); ++frame) {
        copies[log.framePages[frame]].insert(log.frameHashes[frame]);
        last.insert(log.framePages[frame], log.frameHashes[frame]);
    }
    struct stat info
    {
    };
    bool alreadyIn = ::fstat(fd, &info) == 0 && info.st_size == qint64(total) * log.pageSize;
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
        if (held != expected && !copies.value(page).contains(held)) {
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
    if (!map->continuedBy(log) || !map->continuedBy(trusted(map, log)))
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
               const std::function<bool(qint64, qint64)>& progress)
{
    if (std::optional<LogProof> told = proveWithoutReading(path, map, log))
        return *told;
    return comparePages(path, *map, trusted(map, log), progress);
}

// Cuts the log at the path short of the transactions the map does not trust, keeping a copy of it whole.
void cutShort(const QString& path, const std::optional<DatabaseMap>& map, const DatabaseFiles::CommittedLog& log,
              LogProof& proof)
{
    const DatabaseFiles::CommittedLog kept = trusted(map, log);
    if (kept.frames() == log.frames())
        return;
    const QString logPath = DatabaseFiles::logPathOf(path);
    const QString copy = logPath + QLatin1Char('.') + DatabaseFiles::setAsideTag(path) + QStringLiteral(".orphaned");
    if (!QFile::copy(logPath, copy)
        || !QFile::resize(logPath, DatabaseFiles::frameOffset(kept.frames() + 1, log.pageSize))) {
        proof = notShown(QStringLiteral("the changes made after the database file changed could not be left out"));
        return;
    }
    proof.cutTail = copy;
    qInfo().noquote() << "LogProof: read in" << kept.frames() << "of" << log.frames() << "frames of" << logPath
                      << "; the rest, made after the file changed, kept as" << copy;
}

// A log an earlier run set aside, with the map it was set aside with: given back when the file is shown to be the one
// it was written for and it holds transactions the map's pages do not. Only the newest is looked at.
LogProof examineSetAside(const QString& path, const std::function<bool(qint64, qint64)>& progress)
{
    LogProof none;
    if (DatabaseFiles::logInUseElsewhere(path))
        return none;
    for (const auto& [logFile, tag] : DatabaseFiles::setAsideLogs(path)) {
        const QString mapFile = DatabaseMap::fileFor(path) + QLatin1Char('.') + tag + QStringLiteral(".orphaned");
        if (!QFileInfo::exists(mapFile))
            continue;
        const std::optional<DatabaseFiles::CommittedLog> log = DatabaseFiles::committedLog(logFile);
        const std::optional<DatabaseMap> map = DatabaseMap::read(mapFile);
        if (!log || !map || (log->salts == map->header.salts && trusted(map, *log).frames() <= map->header.frames))
            return none;
        LogProof proof = prove(path, map, *log, progress);
        if (proof.outcome == LogProof::Outcome::NotShown) {
            // Looked at again once: the file at the path is another one, and reading it at every start would cost its
            // size each time. The log stays where it is.
            QFile::remove(mapFile);
            qInfo().noquote() << "LogProof:" << logFile << "is kept aside: the file at" << path
                              << "is not the one it was written for";
        }
        if (proof.outcome == LogProof::Outcome::Shown && proof.alreadyIn) {
            // A copy of the file taken after they were copied in: nothing to give back, nor to look at again.
            QFile::remove(mapFile);
            qInfo().noquote() << "LogProof:" << logFile << "is kept aside: the file at" << path << "holds it already";
            return none;
        }
        if (proof.outcome != LogProof::Outcome::Shown)
            return none;
        const QString logPath = DatabaseFiles::logPathOf(path);
        QFile::remove(logPath);
        if (!QFile::rename(logFile, logPath)) {
            qWarning().noquote() << "LogProof: could not give" << logFile << "back as" << logPath;
            return none;
        }
        // The index set aside with it is rebuilt from the log by the first connection.
        QFile::remove(DatabaseFiles::indexPathOf(path) + QLatin1Char('.') + tag + QStringLiteral(".orphaned"));
        QFile::remove(DatabaseMap::fileFor(path));
        QFile::rename(mapFile, DatabaseMap::fileFor(path));
        proof.restoredFrom = logFile;
        cutShort(path, map, *log, proof);
        qInfo().noquote() << "LogProof: gave back" << logFile << "to" << path << "(the file it was written for)";
        return proof;
    }
    return none;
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
    const std::optional<DatabaseFiles::CommittedLog> log = DatabaseFiles::committedLog(DatabaseFiles::logPathOf(path));
    if (!log)
        return examineSetAside(path, progress);
    if (DatabaseFiles::logInUseElsewhere(path)) {
        LogProof proof;
        proof.outcome = Outcome::InUse;
        return proof;
    }
    const std::optional<DatabaseMap> map = DatabaseMap::read(DatabaseMap::fileFor(path));
    LogProof proof = prove(path, map, *log, progress);
    if (proof.outcome == Outcome::Shown)
        cutShort(path, map, *log, proof);
    return proof;
}

bool LogProof::hasWork(const QString& path)
{
    if (QFileInfo(DatabaseFiles::logPathOf(path)).size() > DatabaseFiles::logHeaderSize)
        return true;
    for (const auto& [logFile, tag] : DatabaseFiles::setAsideLogs(path)) {
        if (QFileInfo::exists(DatabaseMap::fileFor(path) + QLatin1Char('.') + tag + QStringLiteral(".orphaned")))
            return true;
    }
    return false;
}

bool LogProof::accept(const QString& path)
{
    const std::optional<DatabaseFiles::CommittedLog> log = DatabaseFiles::committedLog(DatabaseFiles::logPathOf(path));
    const std::optional<DatabaseFiles::Stamp> stat = DatabaseFiles::statOf(path);
    if (!log || !stat)
        return false;
    DatabaseMap map;
    map.header.pageSize = log->pageSize;
    map.header.stat = *stat;
    map.header.hasRound = true;
    map.header.salts = log->salts;
    map.header.frames = 0;
    map.header.frameChecksum = log->headerChecksum;
    // The pages as they are; a file that cannot be read is read again once it opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const auto pages = quint32((stat->size + log->pageSize - 1) / log->pageSize);
    for (quint32 page = 1; fd >= 0 && page <= pages; ++page) {
        QString error;
        const QByteArray bytes = readPage(fd, page, log->pageSize, error);
        if (bytes.isEmpty()) {
            map.pages.clear();
            map.header.pagesKnown = false;
            break;
        }
        map.pages << DatabaseMap::hashPage(bytes.constData(), bytes.size());
    }
    if (fd >= 0)
        ::close(fd);
    else
        map.header.pagesKnown = false;
    {
        const QMutexLocker lock(&rememberedMutex());
        remembered().remove(path);
    }
    return map.save(DatabaseMap::fileFor(path));
}

void LogProof::remember(const QString& path, const LogProof& proof)
{
    const std::optional<DatabaseFiles::Stamp> file = DatabaseFiles::statOf(path);
    if (!file)
        return;
    const QMutexLocker lock(&rememberedMutex());
    remembered().insert(path, { *file, DatabaseFiles::statOf(DatabaseFiles::logPathOf(path)), proof });
}
