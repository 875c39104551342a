#include "doubles/GuardActs.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {
constexpr int waitMs = 60'000;
const QString databaseName = QStringLiteral("qorvlocal.db");

// What a row holds: its value, its padding's length, and whether the padding is whole (made of the letter its value
// gives, a mixture of pages shows there). Under schemaKey, each table and index with its number of columns.
using State = QMap<qint64, QString>;
constexpr qint64 schemaKey = 0;

// The state of a database file as another program reads it; none with the reason when it cannot be read whole. With
// `readOnly`, neither the file nor its log is written: the log is read through an index made beside the name opened,
// and nothing of it is copied in at the close.
std::optional<State> readState(const QString& path, bool whole, QString& why, bool readOnly = false)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        why = QStringLiteral("cannot open %1").arg(path);
        sqlite3_close(db);
        return std::nullopt;
    }
    if (readOnly)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, 10'000);
    std::optional<State> state = State();
    const auto each = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            why = QString::fromUtf8(sqlite3_errmsg(db));
            state.reset();
            return;
        }
        int code = SQLITE_ROW;
        while ((code = sqlite3_step(statement)) == SQLITE_ROW)
            row(statement);
        if (code != SQLITE_DONE) {
            why = QString::fromUtf8(sqlite3_errmsg(db));
            state.reset();
        }
        sqlite3_finalize(statement);
    };
    const auto text = [](sqlite3_stmt* statement, int column) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
    };
    if (whole) {
        each("PRAGMA integrity_check;", [&](sqlite3_stmt* statement) {
            if (text(statement, 0) != u"ok") {
                why = QStringLiteral("integrity: ") + text(statement, 0);
                state.reset();
            }
        });
    }
    if (state) {
        QStringList schema;
        each("SELECT m.type || ':' || m.name || ':' || (SELECT count(*) FROM pragma_table_info(m.name)) "
             "FROM sqlite_master m WHERE m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\';",
             [&](sqlite3_stmt* statement) { schema << text(statement, 0); });
        schema.sort();
        if (state)
            state->insert(schemaKey, schema.join(u' '));
    }
    if (state) {
        each(whole ? "SELECT id, v, length(pad), pad = CAST(printf('%.*c', length(pad), char(65 + v % 26)) AS BLOB) "
                     "FROM t;"
                   : "SELECT id, v, length(pad), 1 FROM t;",
             [&](sqlite3_stmt* statement) {
                 state->insert(sqlite3_column_int64(statement, 0),
                               QStringLiteral("%1:%2%3")
                                   .arg(sqlite3_column_int64(statement, 1))
                                   .arg(sqlite3_column_int64(statement, 2))
                                   .arg(sqlite3_column_int(statement, 3) ? QString() : QStringLiteral(":torn")));
             });
    }
    sqlite3_close(db);
    return state;
}

// Runs statements as another program does, in a connection of its own; the error when they fail.
std::optional<QString> runElsewhere(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    std::optional<QString> error;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        sqlite3_busy_timeout(db, 10'000);
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            error = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    return error;
}

// SQLite's backup of one database into another, in one transaction, as the sqlite3 shell's ".backup" and ".restore"
// do; the application's file is the side that waits while busy (the source of a backup, which a backup may create,
// the target of a restore, which exists).
bool copyThroughSQLite(const QString& from, const QString& to, bool waitOnSource)
{
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    bool done = sqlite3_open_v2(QFile::encodeName(from).constData(), &source,
                                waitOnSource ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr)
            == SQLITE_OK
        && sqlite3_open_v2(QFile::encodeName(to).constData(), &target,
                           waitOnSource ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READWRITE, nullptr)
            == SQLITE_OK;
    if (done) {
        sqlite3_busy_timeout(waitOnSource ? source : target, 10'000);
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        done = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        if (backup)
            done = sqlite3_backup_finish(backup) == SQLITE_OK && done;
    }
    sqlite3_close(target);
    sqlite3_close(source);
    return done;
}

// What "sqlite3 <path> .restore <from>" does.
bool restoreThroughSQLite(const QString& path, const QString& from)
{
    return copyThroughSQLite(from, path, false);
}

// What "sqlite3 <path> .backup <to>" does while the application runs: a copy made through SQLite, whole.
bool backupThroughSQLite(const QString& path, const QString& to)
{
    return copyThroughSQLite(path, to, true);
}

QByteArray digestOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    return hash.result();
}

// The frames of a log's current round (those whose salts are its header's), in order: the page each writes, the
// database's size after it where it ends a transaction (else 0), and its page's digest.
struct LogFrame
{
    quint32 page = 0;
    quint32 commitSize = 0;
    QByteArray digest;
};

struct LogFrames
{
    qint64 pageSize = 0;
    QList<LogFrame> frames;
};

std::optional<LogFrames> framesOf(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(32);
    if (header.size() < 32)
        return std::nullopt;
    LogFrames read;
    read.pageSize = qFromBigEndian<quint32>(header.constData() + 8);
    if (read.pageSize < 512)
        return std::nullopt;
    for (;;) {
        const QByteArray frame = file.read(24 + read.pageSize);
        if (frame.size() < 24 + read.pageSize || frame.mid(8, 8) != header.mid(16, 8))
            return read;
        read.frames << LogFrame { qFromBigEndian<quint32>(frame.constData()),
                                  qFromBigEndian<quint32>(frame.constData() + 4),
                                  QCryptographicHash::hash(frame.mid(24), QCryptographicHash::Md5) };
    }
}

// Whether every page of `path` is `copy`'s at that place or a page of a log kept aside in `folder`: a copy put in place
// that a checkpoint of the application's wrote into as it came in, and nothing else. Past the copy's end a page the
// checkpoint did not write is a hole, which reads as zeros.
bool mixtureOf(const QString& path, const QString& copy, const QString& folder)
{
    QFile copied(copy);
    QFile file(path);
    if (!copied.open(QIODevice::ReadOnly) || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = copied.read(100);
    if (header.size() < 100)
        return false;
    const quint16 sizeField = qFromBigEndian<quint16>(header.constData() + 16);
    const qint64 pageSize = sizeField == 1 ? 65536 : sizeField;
    if (pageSize < 512)
        return false;
    copied.seek(0);
    QSet<QByteArray> logged;
    for (const QString& name : QDir(folder).entryList(
             { QFileInfo(path).fileName() + QStringLiteral("-wal.*.orphaned") }, QDir::Files | QDir::Hidden)) {
        if (const std::optional<LogFrames> log = framesOf(QDir(folder).filePath(name));
            log && log->pageSize == pageSize) {
            for (const LogFrame& frame : log->frames)
                logged.insert(frame.digest);
        }
    }
    for (;;) {
        const QByteArray page = file.read(pageSize);
        const QByteArray theirs = copied.read(pageSize);
        if (page.isEmpty())
            return true;
        const bool hole = theirs.isEmpty() && page.count('\0') == page.size();
        if (page != theirs && !hole && !logged.contains(QCryptographicHash::hash(page, QCryptographicHash::Md5)))
            return false;
    }
}

// The pages a log's committed transactions leave, each as its last frame writes it, and the database's size then.
struct LogPages
{
    qint64 pageSize = 0;
    quint32 databasePages = 0;
    QHash<quint32, QByteArray> digests;
};

std::optional<LogPages> logPagesOf(const QString& log)
{
    const std::optional<LogFrames> read = framesOf(log);
    if (!read)
        return std::nullopt;
    LogPages pages;
    pages.pageSize = read->pageSize;
    QHash<quint32, QByteArray> uncommitted;
    for (const LogFrame& frame : read->frames) {
        uncommitted.insert(frame.page, frame.digest);
        if (frame.commitSize != 0) {
            pages.databasePages = frame.commitSize;
            pages.digests.insert(uncommitted);
            uncommitted.clear();
        }
    }
    if (pages.databasePages == 0)
        return std::nullopt;
    return pages;
}

// Whether the file at `path` holds every page a log leaves, as it leaves it, and ends where it leaves the database:
// reading the log in would change nothing.
bool holdsLog(const QString& path, const LogPages& log)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != qint64(log.databasePages) * log.pageSize)
        return false;
    for (auto it = log.digests.cbegin(); it != log.digests.cend(); ++it) {
        if (it.key() == 0 || it.key() > log.databasePages || !file.seek(qint64(it.key() - 1) * log.pageSize)
            || QCryptographicHash::hash(file.read(log.pageSize), QCryptographicHash::Md5) != it.value())
            return false;
    }
    return true;
}

// The file a descriptor of this process holds, whatever names it has left.
QString descriptorPath(int fd)
{
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

std::optional<quint64> inodeOf(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return quint64(info.st_ino);
}

// The log's index as the application left it: the round (its salts at 32), its last frame (at 16), the frames
// checkpoints copied into the file (at 96) and those the last one set out to copy (at 128), in the byte order of the
// machine.
struct IndexState
{
    QByteArray salts;
    quint32 last = 0;
    quint32 copied = 0;
    quint32 attempted = 0;
    bool uncopied() const { return last > copied; }
};

// Whether a checkpoint copies frames into the file just now: it holds read lock 0 of the index exclusively from before
// it marks its frames attempted until it marks them copied or fails (wal.c walCheckpoint; the lock is byte 123 of the
// index, os_unix.c UNIX_SHM_BASE). A reader's shared hold of it does not count.
bool checkpointUnderWay(int indexFd)
{
    struct flock lock
    {
    };
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 123;
    lock.l_len = 1;
    return indexFd >= 0 && ::fcntl(indexFd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

std::optional<IndexState> indexState(int indexFd)
{
    if (indexFd < 0)
        return std::nullopt;
    uchar header[132];
    if (::pread(indexFd, header, sizeof header, 0) != ssize_t(sizeof header))
        return std::nullopt;
    IndexState state;
    state.salts = QByteArray(reinterpret_cast<const char*>(header + 32), 8);
    std::memcpy(&state.last, header + 16, 4);
    std::memcpy(&state.copied, header + 96, 4);
    std::memcpy(&state.attempted, header + 128, 4);
    return state;
}

bool shell(const QString& command)
{
    return QProcess::execute(QStringLiteral("sh"), { QStringLiteral("-c"), command }) == 0;
}

QString quoted(const QString& path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

QString describe(const std::optional<State>& state)
{
    if (!state)
        return QStringLiteral("unreadable");
    QStringList rows;
    for (auto it = state->cbegin(); it != state->cend() && rows.size() < 6; ++it)
        rows << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    return QStringLiteral("%1 rows [%2 ...]").arg(state->size() - 1).arg(rows.join(u' '));
}

// The rows two states differ in, a few of them.
QString differences(const State& a, const State& b)
{
    QStringList rows;
    QList<qint64> ids = a.keys() + b.keys();
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const qint64 id : std::as_const(ids)) {
        if (a.value(id) != b.value(id))
            rows << QStringLiteral("%1:%2/%3")
                        .arg(id)
                        .arg(a.value(id, QStringLiteral("-")), b.value(id, QStringLiteral("-")));
    }
    return QStringLiteral("%1 rows differ [%2]").arg(rows.size()).arg(rows.mid(0, 4).join(u' '));
}

// A row's value and padding length.
QPair<qint64, qint64> rowOf(const QString& value)
{
    const QStringList parts = value.split(u':');
    return { parts.value(0).toLongLong(), parts.value(1).toLongLong() };
}

QString padding(const QString& length, const QString& value)
{
    return QStringLiteral("CAST(printf('%.*c', %1, char(65 + (%2) % 26)) AS BLOB)").arg(length, value);
}

// The schema with an entry ("type:name:columns") added or put in the place of the one of that type and name.
QString withSchemaEntry(const QString& schema, const QString& entry)
{
    const QString prefix = entry.section(u':', 0, 1) + u':';
    QStringList entries = schema.split(u' ', Qt::SkipEmptyParts);
    entries.removeIf([&](const QString& e) { return e.startsWith(prefix); });
    entries << entry;
    entries.sort();
    return entries.join(u' ');
}

// A copy of the file kept for later: the copy, its side files when they were copied with it, and what it holds as a
// database with them and without.
struct Copy
{
    QString file;
    bool sideFiles = false;
    State state;
    State fileAlone;
};

// A backup of the profile folder as a backup tool keeps it: the database's file and the side files taken with it.
struct Backup
{
    // The files as the tool stored them; for tar also its archive.
    QString folder;
    QString archive;
    // Names in the folder: the database's, "-map", "-held", "-wal", "-shm".
    QStringList names;
    // The database as it opens with the log taken with it, and without.
    State state;
    State fileAlone;
    QByteArray digest;
    QByteArray logDigest;
    bool withLog() const { return names.contains(databaseName + QStringLiteral("-wal")); }
};

enum class Tool { Tar, CopyArchive, SyncTool, Rename };

QString toolName(Tool tool)
{
    switch (tool) {
    case Tool::Tar:
        return QStringLiteral("tar");
    case Tool::CopyArchive:
        return QStringLiteral("cp -a");
    case Tool::SyncTool:
        return QStringLiteral("a sync tool's copy and rename");
    case Tool::Rename:
        return QStringLiteral("a rename");
    }
    return {};
}

// Of what an earlier run or start kept aside under one tag (the log, its index, its map, the file it was written
// for), the files a database is opened from.
struct KeptSet
{
    QString file;
    QString log;
};

// Commits an act took from their place: what a run had committed, and whether the guard must keep them.
struct Lost
{
    QString what;
    State state;
    // The file the log was written for still exists (beside, under another name, or held by the application): a kept
    // set must open as `state`. Else (overwritten in place) the log itself must be kept.
    bool fileKept = false;
    // The log still exists and holds commits its file alone lacks.
    bool logMatters = false;
    QByteArray logDigest;
    std::optional<LogPages> logPages = std::nullopt;
    // The run's last write met a fault and may have committed or not: a kept set may hold it.
    std::optional<State> uncertain = std::nullopt;
    // The log stayed beside the file put in place: the application could not set it aside (m_logLeftBeside).
    bool leftBeside = false;
    // The disk was full for the database's writes as the file went, and stayed so: no copy of the file could be
    // kept, and at least its log must be.
    bool fileCopyBarred = false;
};

// What the next start may open besides the last committed state, and what it must keep.
struct Pending
{
    // Something was put in place, moved, deleted or left beside the file since the last start.
    bool touched = false;
    // The map was deleted, or a log left by another program's crash is beside the file: the file as it is, without the
    // log, may open when it is whole.
    bool fileAsItIs = false;
    QList<State> inPlace;
    QList<Lost> lost;
    // Files copied over the application's file in place while it ran (`cp`): a checkpoint of the application's that
    // wrote as one came in may have left pages of both, which no writer can rule out.
    QStringList copiedInPlace;
};

// The application's file, log and index as it runs, held open by the test across an act that may take their names
// away or overwrite them: what the act left of them is told by these descriptors.
class Held final
{
public:
    Held(const QString& path, QSet<QString> kept)
        : keptBefore(std::move(kept))
    {
        m_file = open(path, &fileInode);
        m_log = open(path + QStringLiteral("-wal"), &logInode);
        m_index = open(path + QStringLiteral("-shm"), nullptr);
        m_indexBefore = indexState(m_index);
        m_checkpointing = checkpointUnderWay(m_index);
        uncopiedBefore = m_indexBefore && m_indexBefore->uncopied();
        if (m_log >= 0) {
            logDigest = digestOf(descriptorPath(m_log));
            logPages = logPagesOf(descriptorPath(m_log));
        }
    }
    ~Held()
    {
        for (const int fd : { m_file, m_log, m_index }) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    // Right after the act: frames uncopied before it and still uncopied now were uncopied when it ran, unless the log
    // began a new round meanwhile (it does only once every frame is copied): its frames are not those.
    void actDone()
    {
        const std::optional<IndexState> now = indexState(m_index);
        uncopiedAfter = now && now->uncopied() && m_indexBefore && now->salts == m_indexBefore->salts;
    }

    // Whether a checkpoint of the application's ran since the act began, and may have written its file meanwhile:
    // it was under way as the act began (it may write after the look, and, failing, mark nothing), it set out to copy
    // frames, or copied them, or the log began a new round.
    bool copiedMeanwhile() const
    {
        const std::optional<IndexState> now = indexState(m_index);
        return m_checkpointing || !m_indexBefore || !now || now->salts != m_indexBefore->salts
            || now->copied != m_indexBefore->copied || now->attempted != m_indexBefore->attempted;
    }

    // The tags kept aside before the act.
    QSet<QString> keptBefore;
    quint64 fileInode = 0;
    quint64 logInode = 0;
    bool uncopiedBefore = false;
    bool uncopiedAfter = false;
    // The log's bytes at the act, and the pages it leaves.
    QByteArray logDigest;
    std::optional<LogPages> logPages;

private:
    static int open(const QString& path, quint64* inode)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        struct stat info;
        if (inode && fd >= 0 && ::fstat(fd, &info) == 0)
            *inode = info.st_ino;
        return fd;
    }

    int m_file = -1;
    int m_log = -1;
    int m_index = -1;
    bool m_checkpointing = false;
    std::optional<IndexState> m_indexBefore;
};

// What the path holds: the file's bytes and its log's, and how the file reads alone and with its log.
struct Survey
{
    QByteArray fileDigest;
    QByteArray logDigest;
    std::optional<State> fileAlone;
    std::optional<State> withLog;
};

// A run that stopped: what its file and log hold together, and whether the log holds what the file alone lacks.
struct Run
{
    State state;
    QByteArray fileDigest;
    QByteArray logDigest;
    bool logMatters = false;
};

// What a start may be asked: the answer to its question, and a fault of its file layer from the start.
struct StartAs
{
    bool apply = false;
    QString fault;
    // What it opened is read at once; without, the next act meets the start's own work on the file.
    bool check = true;
};

class Sequence final
{
public:
    Sequence(quint64 seed, const GuardActs::Options& options)
        : m_rng(seed)
        , m_options(options)
        , m_path(QDir(options.folder).filePath(databaseName))
    {
        QDir folder(options.folder);
        folder.mkpath(QStringLiteral("copies"));
        folder.mkpath(QStringLiteral("backups"));
        folder.mkpath(QStringLiteral("scratch"));
    }

    ~Sequence()
    {
        stopReader();
        if (m_app) {
            m_app->kill();
            m_app->waitForFinished(waitMs);
        }
    }

    GuardActs::Result run()
    {
        if (startApp() && fill()) {
            for (int step = 0; step < m_options.steps && m_broken.isEmpty(); ++step)
                act();
        }
        finish();
        return { m_broken, m_acts };
    }

    static QStringList recipes()
    {
        QStringList names;
        for (const Recipe& recipe : recipeList())
            names << QString::fromLatin1(recipe.name);
        return names;
    }

    // Plays a recipe; none when there is none of that name.
    std::optional<GuardActs::Result> play(const QString& name)
    {
        for (const Recipe& recipe : recipeList()) {
            if (name != QLatin1String(recipe.name))
                continue;
            if (startApp() && fill())
                (this->*recipe.play)();
            finish();
            return GuardActs::Result { m_broken, m_acts };
        }
        return std::nullopt;
    }

private:
    // ---- The application --------------------------------------------------------------------------------------

    // The answer to a line; none when the application ended (by a fault armed in it: m_died, else a failure).
    std::optional<QString> ask(const QString& line)
    {
        if (!m_app) {
            fail(QStringLiteral("the application is not running to answer \"%1\"").arg(line.left(60)));
            return std::nullopt;
        }
        if (m_app->state() == QProcess::Running)
            m_app->write(line.toUtf8() + '\n');
        const QDeadlineTimer deadline(waitMs);
        while (!m_app->canReadLine() && !deadline.hasExpired() && m_app->state() == QProcess::Running)
            m_app->waitForReadyRead(100);
        QString refused;
        if (m_app->canReadLine()) {
            const QString answer = QString::fromUtf8(m_app->readLine()).trimmed();
            if (!answer.startsWith(u"refused: "))
                return answer;
            // A start that does not open the file says why, and ends.
            m_app->waitForFinished(waitMs);
            // Only a copy put in place that holds pages of the application's too, which the start tells.
            if (!m_pending.copiedInPlace.isEmpty()
                && answer.contains(u"Copy the file you meant to put there over it again")) {
                m_refusedMixture = answer;
                return std::nullopt;
            }
            refused = answer;
        }
        if (m_app->state() == QProcess::Running) {
            fail(QStringLiteral("the application did not answer \"%1\" within a minute").arg(line.left(60)));
            return std::nullopt;
        }
        const QString error = refused + QString::fromUtf8(m_app->readAllStandardError().right(400));
        if (!m_faultArmed) {
            fail(QStringLiteral("the application ended by itself at \"%1\": %2").arg(line.left(60), error));
            return std::nullopt;
        }
        // A kill of its file layer, or an open that its fault made fail: a crash.
        m_acts << QStringLiteral("(the fault ended the application)");
        stopReader();
        m_app.reset();
        m_died = true;
        m_faultArmed = false;
        checkPutInPlace();
        return std::nullopt;
    }

    // Starts the application and checks what it opened against what may be there: the last committed state, or what
    // was put in place (m_pending). Whatever else it opened than the last committed state, it kept the rest aside and
    // named it.
    bool startApp(const StartAs& as = {})
    {
        const bool plain = !m_pending.touched;
        Pending pending = m_pending;
        // A log the application could not set aside, which an act after its stop then took away (a backup's log
        // unpacked over it): its commits were nowhere else, and nothing could be written to keep them.
        if (m_logLeftBeside && inodeOf(m_path + QStringLiteral("-wal")) != m_logLeftBeside) {
            for (Lost& lost : pending.lost)
                lost.logMatters = lost.logMatters && !lost.leftBeside;
        }
        std::optional<Survey> pre;
        if (m_filled && (as.apply || pending.fileAsItIs)) {
            pre = survey();
            if (pending.fileAsItIs) {
                const State last = m_uncertain && pre->withLog == m_uncertain ? *m_uncertain : m_expected;
                if (pre->fileAlone)
                    pending.inPlace << *pre->fileAlone;
                Lost before { QStringLiteral("the run before the start"), last, true, pre->fileAlone != last,
                              pre->logDigest };
                before.uncertain = m_uncertain;
                pending.lost << before;
            }
        }
        QString fault = as.fault;
        QString notice;
        // Whether the start asked about the changes beside the file; one that a fault ended may have asked.
        bool asked = false;
        bool askedBefore = false;
        const QSet<QString> keptBeforeAll = keptTags();
        // The file the last run had open is, under its second name, another one than the file at the path: a rename
        // put the same bytes there while it ran.
        const std::optional<quint64> heldInode = inodeOf(m_path + QStringLiteral("-held"));
        const bool heldApart = heldInode && heldInode != inodeOf(m_path);
        QSet<QString> keptBefore;
        for (;;) {
            keptBefore = keptTags();
            m_app = std::make_unique<QProcess>();
            // PAVONET_GUARD_TRACE=1 shows what the application logs, for a seed that broke a check.
            if (qEnvironmentVariableIsSet("PAVONET_GUARD_TRACE"))
                m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("PAVONET_FAULT"));
            if (!fault.isEmpty())
                environment.insert(QStringLiteral("PAVONET_FAULT"), fault);
            m_app->setProcessEnvironment(environment);
            QStringList arguments { m_path };
            if (as.apply)
                arguments << QStringLiteral("--apply");
            m_app->start(m_options.dbHost, arguments);
            if (!m_app->waitForStarted(waitMs))
                return fail(QStringLiteral("the application did not start"));
            m_faultArmed = !fault.isEmpty();
            m_faultWords = fault;
            m_died = false;
            const std::optional<QString> told = ask(QStringLiteral("notice"));
            if (!told && m_refusedMixture) {
                // The user copies the file in place again, as told, with the application closed.
                const QString refused = *std::exchange(m_refusedMixture, std::nullopt);
                m_app.reset();
                if (!mixtureOf(m_path, m_pending.copiedInPlace.constLast(), m_options.folder))
                    return fail(QStringLiteral("a start did not open a file that is not the copy put in place with "
                                               "pages of the application's log: %1")
                                    .arg(refused));
                note(QStringLiteral("(the start would not open the copy with pages of its own; copied in again)"));
                shell(QStringLiteral("cp %1 %2").arg(quoted(m_pending.copiedInPlace.constLast()), quoted(m_path)));
                continue;
            }
            const std::optional<QString> question = told ? ask(QStringLiteral("question")) : std::nullopt;
            if (question) {
                notice = *told;
                asked = *question == u"asked";
                break;
            }
            if (!m_broken.isEmpty())
                return false;
            // The fault ended that start: the next one starts as after a crash.
            askedBefore = askedBefore || as.apply;
            fault.clear();
        }
        m_died = false;
        m_gone = false;
        m_putInPlace.reset();
        if (!m_filled || !as.check) {
            m_pending = {};
            m_logLeftBeside.reset();
            return true;
        }
        // The file it opened is its own, and whatever the start does to it is done before it is read here. A fault
        // that ends the application meanwhile leaves the checks to the start after it.
        const std::optional<QString> settled = ask(QStringLiteral("settle"));
        if (!settled)
            return false;
        m_pending = {};
        m_logLeftBeside.reset();
        if (*settled != u"ok")
            return fail(QStringLiteral("the application found the file it opened gone (told: %1)").arg(notice));
        QString why;
        const std::optional<State> opened = readState(m_path, true, why);
        if (!opened)
            return fail(QStringLiteral("the file opened unreadable (told: %1): %2").arg(notice, why));
        const QSet<QString> made = keptTags() - keptBefore;
        for (const QString& tag : made) {
            if (!notice.contains(tag))
                return fail(QStringLiteral("the start kept changes aside under %1 without naming them (told: %2)")
                                .arg(tag, notice));
        }
        // Every kept file it names is there under that name (but a log it gave back, which it names as it had kept
        // it).
        static const QRegularExpression keptFile(QStringLiteral("(/\\S+\\.orphaned)"));
        for (auto it = keptFile.globalMatch(notice); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString named = match.captured(1);
            if (!QFileInfo::exists(named) && !notice.left(match.capturedStart(1)).endsWith(u"it had kept as "))
                return fail(QStringLiteral("the start named %1, which is not there (told: %2)").arg(named, notice));
        }
        if (plain) {
            if (asked)
                return fail(QStringLiteral("a start after a plain stop asked about the changes beside the file (told: "
                                           "%1)")
                                .arg(notice));
            if (*opened != m_expected && opened != m_uncertain && !m_uncertainEarlier.contains(*opened))
                return fail(QStringLiteral("a start after a plain stop opened %1, not every commit (told: %2): %3")
                                .arg(describe(opened), notice, differences(*opened, m_expected)));
            // Unless it kept that file alone: only a map that noted it a twin of the one at the path tells that it
            // holds nothing more (a map that could not be written, on a full disk, did not), and nothing is destroyed
            // on a guess. Kept alone, it asks nothing and loses nothing.
            const bool heldKept = heldApart && made.size() == 1 && keptSets().value(*made.cbegin()).log.isEmpty();
            if (!made.isEmpty() && !heldKept)
                return fail(QStringLiteral("a start after a plain stop kept changes aside: %1").arg(notice));
        }
        // Answered "Apply Them" by this start, or by one that its fault ended before it opened the file: that one
        // may as well have read in, without asking, a log the map vouched for, which gives the last committed state
        // of the run that wrote it: the run's at the path (a commit its crash cut short included), or that of a run
        // whose file was put in place, the log beside it being that run's own.
        const bool ownLogReadIn = *opened == m_expected || opened == m_uncertain
            || std::any_of(pending.lost.cbegin(), pending.lost.cend(), [&](const Lost& lost) {
                   return pre && !pre->logDigest.isEmpty() && lost.logDigest == pre->logDigest && lost.state == *opened;
               });
        const bool applied = (asked || (askedBefore && !ownLogReadIn)) && as.apply && pre && pre->withLog
            && *opened == *pre->withLog && pre->withLog != pre->fileAlone;
        QList<State> allowed { m_expected };
        if (m_uncertain)
            allowed << *m_uncertain;
        allowed += m_uncertainEarlier;
        allowed += pending.inPlace;
        for (const Lost& lost : pending.lost)
            allowed << lost.state;
        if (!allowed.contains(*opened) && !applied) {
            QStringList near;
            for (const State& state : std::as_const(allowed))
                near << differences(*opened, state);
            return fail(QStringLiteral("the start opened a mixture (told: %1): %2; against what it may open: %3")
                            .arg(notice, describe(opened), near.join(QStringLiteral(" | "))));
        }
        for (const Lost& lost : pending.lost) {
            if (!keptOrOpened(lost, *opened))
                return false;
        }
        if (applied) {
            // "Apply Them" kept the file as it was before and the log it read in, under one tag.
            const QMap<QString, KeptSet> sets = keptSets();
            const QSet<QString> madeByAll = keptTags() - keptBeforeAll;
            const bool kept = std::any_of(madeByAll.cbegin(), madeByAll.cend(), [&](const QString& tag) {
                const KeptSet set = sets.value(tag);
                return !set.file.isEmpty() && !set.log.isEmpty() && digestOf(set.file) == pre->fileDigest
                    && digestOf(set.log) == pre->logDigest;
            });
            if (!kept)
                return fail(QStringLiteral("\"Apply Them\" read the log in and kept no set of the file as it was "
                                           "with that log (told: %1)")
                                .arg(notice));
        }
        m_expected = *opened;
        forgetUncertain();
        // Found beside the file by a start whose every write of the file fails (a full disk), a round no map noted
        // cannot be copied in, so no round of the application's own begins: its commits go on in that one, and a
        // start after its crash may ask, as after another program's round beside such an application.
        if (databaseWritesFailForGood() && uncopiedBeside())
            playedWhileDead();
        return true;
    }

    // Whether the log beside the file holds frames not copied into it, as its index says.
    bool uncopiedBeside() const
    {
        const int index = ::open(QFile::encodeName(m_path + QStringLiteral("-shm")).constData(), O_RDONLY | O_CLOEXEC);
        const std::optional<IndexState> state = indexState(index);
        if (index >= 0)
            ::close(index);
        return state && state->uncopied();
    }

    void quitApp()
    {
        stopReader();
        m_app->closeWriteChannel();
        if (!m_app->waitForFinished(waitMs)) {
            fail(QStringLiteral("the application did not quit within a minute"));
            m_app->kill();
            m_app->waitForFinished(waitMs);
        } else if (m_app->exitStatus() != QProcess::NormalExit && !m_faultArmed) {
            fail(QStringLiteral("the application crashed as it quit: %1")
                     .arg(QString::fromUtf8(m_app->readAllStandardError().right(400))));
        }
        m_app.reset();
        m_faultArmed = false;
        checkPutInPlace();
    }

    void crashApp()
    {
        // The application first: a reader that lets go before would give it time to copy what the reader held back.
        m_app->kill();
        m_app->waitForFinished(waitMs);
        stopReader();
        m_app.reset();
        m_faultArmed = false;
        checkPutInPlace();
    }

    // Stops the application, by a crash or a quit, if it runs.
    void stopApp(bool crash)
    {
        if (!m_app)
            return;
        if (crash)
            crashApp();
        else
            quitApp();
    }

    StartAs anyStart()
    {
        StartAs as;
        as.apply = m_rng.bounded(4) == 0;
        if (m_rng.bounded(8) == 0)
            as.fault = anyFault();
        return as;
    }

    QString anyFault()
    {
        static const char* const files[] = { "db", "wal", "shm", "map", "any" };
        static const char* const operations[] = { "write", "sync", "truncate", "rename", "any" };
        static const char* const effects[] = { "enospc", "eio", "kill" };
        const char* const effect = effects[m_rng.bounded(3)];
        // A disk that stays full until space is freed.
        const bool onward = std::strcmp(effect, "enospc") == 0 && m_rng.bounded(3) == 0;
        return QStringLiteral("%1 %2 %3%4 %5")
            .arg(QLatin1String(files[m_rng.bounded(5)]), QLatin1String(operations[m_rng.bounded(5)]))
            .arg(1 + m_rng.bounded(6))
            .arg(onward ? QStringLiteral("+") : QString(), QLatin1String(effect));
    }

    bool fill()
    {
        // Rows of a few KB, or of tens of KB for a file of hundreds of MB (chains of overflow pages).
        m_rowBytes = m_options.megabytes >= 64 ? 30'000 : 2'000;
        const qint64 rows = std::max<qint64>(40, qint64(m_options.megabytes) * 1024 * 1024 / m_rowBytes);
        const std::optional<QString> made = ask(
            QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER, pad BLOB); CREATE INDEX tv ON t(v); "
                           "WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < %1) "
                           "INSERT INTO t SELECT n, n, %2 FROM i;")
                .arg(rows)
                .arg(padding(QString::number(m_rowBytes), QStringLiteral("n"))));
        if (made != u"ok")
            return fail(QStringLiteral("filling the file failed: %1").arg(made.value_or(QString())));
        m_expected.insert(schemaKey, QStringLiteral("index:tv:0 table:t:3"));
        for (qint64 id = 1; id <= rows; ++id)
            m_expected.insert(id, QStringLiteral("%1:%2").arg(id).arg(m_rowBytes));
        m_nextId = rows + 1;
        m_filled = true;
        return ask(QStringLiteral("checkpoint")) == u"ok" || fail(QStringLiteral("the first checkpoint failed"));
    }

    void finish()
    {
        if (m_broken.isEmpty() && m_died)
            recover();
        if (m_broken.isEmpty() && m_app) {
            quitApp();
            if (m_broken.isEmpty())
                startApp();
        }
    }

    // After the application was ended by its fault: a start, as after any crash.
    void recover()
    {
        m_died = false;
        startApp(anyStart());
    }

    // ---- Acts ---------------------------------------------------------------------------------------------------

    void act()
    {
        struct Choice
        {
            const char* name;
            int weight;
            std::function<void()> play;
        };
        const bool running = m_app && !m_gone;
        // Copies of a file of hundreds of MB each take as much of the disk.
        const int backupsAllowed = m_options.megabytes >= 64 ? 3 : 8;
        const int copiesAllowed = m_options.megabytes >= 64 ? 4 : 1000;
        const QList<Choice> choices {
            { "the application writes", 14, [this] { appWrites(false); } },
            { "the application writes a large transaction", 2, [this] { appWrites(true); } },
            { "another program writes", running ? 6 : 0, [this] { otherWrites(); } },
            { "another program compacts, restores or changes the schema", running ? 3 : 0, [this] { reshape(); } },
            { "another program crashes, with or without its checkpoints", running ? 2 : 0,
              [this] { otherCrashes(m_rng.bounded(2) == 0); } },
            { "the application copies its log in", 5, [this] { checkpoint(); } },
            { "another program asks for a checkpoint", 4, [this] { otherCheckpoint(); } },
            { "a reader holds a snapshot, or lets go", 3, [this] { reader(); } },
            { "touch", 3, [this] { touch(); } },
            { "a copy out", int(m_copies.size()) < copiesAllowed ? 5 : 0, [this] { copyOut(); } },
            { "a backup of the folder", int(m_backups.size()) < backupsAllowed ? 4 : 0,
              [this] { backupFolder(anyTool(false), anySideFiles()); } },
            { "a crash and a start", 5, [this] { crashAndStart(); } },
            { "a quit and a start", 2, [this] { quitAndStart(); } },
            { "the same bytes put back", running ? 3 : 0, [this] { sameBytes(); } },
            { "an older copy put in place", running && !m_copies.isEmpty() ? 3 : 0, [this] { putOlderCopy(); } },
            { "another database put in place", running ? 1 : 0, [this] { putAnotherDatabase(); } },
            { "moved away and back", running ? 2 : 0, [this] { moveAwayAndBack(); } },
            { "deleted, and a copy put back", running && !m_copies.isEmpty() ? 1 : 0, [this] { deleteAndPutBack(); } },
            { "a backup put back after a crash", !m_copies.isEmpty() ? 3 : 0, [this] { restoreAfterCrash(); } },
            { "a backup of the folder put back after a crash or a quit", !m_backups.isEmpty() ? 3 : 0,
              [this] { restoreFolderStopped(anyBackup(), anyTool(true), m_rng.bounded(4) != 0, anyStart()); } },
            { "a backup of the folder put back while it runs", running && !m_backups.isEmpty() ? 1 : 0,
              [this] { restoreFolderRunning(anyBackup(), anyTool(true)); } },
            { "another program writes or crashes while the application is stopped", 2,
              [this] { otherWhileStopped(); } },
            { "the map deleted", 1, [this, running] { deleteMap(!running || m_rng.bounded(2) == 0); } },
            { "a fault armed in the application's file layer, or the disk freed", m_app ? 4 : 0,
              [this] { armFault(); } },
        };
        int total = 0;
        for (const Choice& choice : choices)
            total += choice.weight;
        int pick = int(m_rng.bounded(total));
        for (const Choice& choice : choices) {
            if (pick < choice.weight) {
                note(QString::fromLatin1(choice.name));
                choice.play();
                if (m_broken.isEmpty() && m_died)
                    recover();
                if (m_broken.isEmpty())
                    checkNow();
                return;
            }
            pick -= choice.weight;
        }
    }

    void note(const QString& act)
    {
        m_acts << act;
        if (qEnvironmentVariableIsSet("PAVONET_GUARD_TRACE"))
            qInfo("GuardActs: step %d: %s", int(m_acts.size()), qPrintable(act));
    }

    // Some rows get a new value and padding, now and then one is added or removed; `into` learns what commits.
    QString writes(State& into) const
    {
        QStringList sql;
        const int count = 1 + int(m_rng.bounded(5));
        for (int i = 0; i < count; ++i) {
            const qint64 v = m_rng.bounded(1'000'000);
            const qint64 length = 100 + m_rng.bounded(m_options.megabytes >= 64 ? 40'000 : 3'000);
            const QString pad = padding(QString::number(length), QString::number(v));
            const int kind = int(m_rng.bounded(10));
            if (kind == 0 || into.size() <= 1) {
                const qint64 id = m_nextId++;
                sql << QStringLiteral("INSERT INTO t(id, v, pad) VALUES(%1, %2, %3)").arg(id).arg(v).arg(pad);
                into.insert(id, QStringLiteral("%1:%2").arg(v).arg(length));
            } else {
                const qint64 id = into.keys().at(1 + int(m_rng.bounded(into.size() - 1)));
                if (kind == 1 && into.size() > 10) {
                    sql << QStringLiteral("DELETE FROM t WHERE id = %1").arg(id);
                    into.remove(id);
                } else {
                    sql << QStringLiteral("UPDATE t SET v = %1, pad = %2 WHERE id = %3").arg(v).arg(pad).arg(id);
                    into.insert(id, QStringLiteral("%1:%2").arg(v).arg(length));
                }
            }
        }
        return sql.join(QStringLiteral("; ")) + QLatin1Char(';');
    }

    // A large transaction: a run of rows rewritten whole with new values, or rows added, of a few MB.
    QString largeWrites(State& into) const
    {
        const qint64 bytes = 2 * 1024 * 1024 + m_rng.bounded(4 * 1024 * 1024);
        const qint64 count = std::max<qint64>(20, bytes / m_rowBytes);
        if (m_rng.bounded(2) == 0 || into.size() <= 1) {
            const qint64 first = m_nextId;
            m_nextId += count;
            const qint64 v = m_rng.bounded(1'000'000);
            for (qint64 n = 0; n < count; ++n)
                into.insert(first + n, QStringLiteral("%1:%2").arg(v + n).arg(m_rowBytes));
            return QStringLiteral("WITH RECURSIVE i(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM i WHERE n < %1) "
                                  "INSERT INTO t(id, v, pad) SELECT %2 + n, %3 + n, %4 FROM i;")
                .arg(count - 1)
                .arg(first)
                .arg(v)
                .arg(padding(QString::number(m_rowBytes), QStringLiteral("%1 + n").arg(v)));
        }
        const QList<qint64> ids = into.keys();
        const qint64 from = ids.at(1 + int(m_rng.bounded(ids.size() - 1)));
        return bump(into, from, from + count - 1, 1 + m_rng.bounded(1000));
    }

    // Rows from `first` to `last` get their value raised by `by`, their padding rewritten with its letter.
    static QString bump(State& into, qint64 first, qint64 last, qint64 by)
    {
        for (auto it = into.lowerBound(std::max<qint64>(first, 1)); it != into.end() && it.key() <= last; ++it) {
            const QPair<qint64, qint64> row = rowOf(it.value());
            it.value() = QStringLiteral("%1:%2").arg(row.first + by).arg(row.second);
        }
        return QStringLiteral("UPDATE t SET v = v + %1, pad = %2 WHERE id BETWEEN %3 AND %4;")
            .arg(by)
            .arg(padding(QStringLiteral("length(pad)"), QStringLiteral("v + %1").arg(by)))
            .arg(first)
            .arg(last);
    }

    // A write of the application; `next` is what it commits.
    void appWrite(const QString& sql, const State& next)
    {
        if (!ensureApp())
            return;
        std::optional<QString> answer = ask(sql);
        if (!answer) {
            // Ended by its fault: the write may have committed or not.
            noteUncertain(next);
            return;
        }
        if (answer->startsWith(u"failed") && !m_gone && !m_faultArmed) {
            // A press that meets a change of the file being told may fail; once it was told, saving goes on.
            if (ask(QStringLiteral("settle")) != u"ok")
                return (void)fail(QStringLiteral("a write failed (%1), and the file was found gone").arg(*answer));
            answer = ask(sql);
            if (!answer)
                return;
            if (*answer != u"ok")
                return (void)fail(QStringLiteral("writes fail where nothing was replaced: %1").arg(*answer));
        }
        if (*answer == u"ok") {
            if (m_gone)
                fail(QStringLiteral("a write was reported saved after the file was found gone"));
            m_expected = next;
            // A commit after one that met a fault writes over the frames that one may have left in the log.
            forgetUncertain();
        } else if (!answer->startsWith(u"failed")) {
            fail(QStringLiteral("the write answered \"%1\"").arg(*answer));
        } else if (m_faultArmed) {
            noteUncertain(next);
        }
    }

    // A write that met a fault may have committed: its frames may stay in the log, and read as committed at the next
    // recovery, also when the writes after it failed before they wrote over them. Each such write since the last one
    // saved may be the last committed, on its own.
    void noteUncertain(const State& next)
    {
        if (m_uncertain)
            m_uncertainEarlier << *m_uncertain;
        m_uncertain = next;
    }
    void forgetUncertain()
    {
        m_uncertain.reset();
        m_uncertainEarlier.clear();
    }

    void appWrites(bool large)
    {
        State next = m_expected;
        const QString sql = large ? largeWrites(next) : writes(next);
        appWrite(sql, next);
    }

    // Another program's statements; `next` is what they commit.
    bool otherWrite(const QString& sql, const State& next)
    {
        if (runElsewhere(m_path, QStringLiteral("BEGIN IMMEDIATE; ") + sql + QStringLiteral(" COMMIT;")))
            return false;
        m_expected = next;
        forgetUncertain();
        return true;
    }

    void otherWrites()
    {
        State next = m_expected;
        const QString sql = m_rng.bounded(8) == 0 ? largeWrites(next) : writes(next);
        otherWrite(sql, next);
        playedWhileDead();
    }

    // Another program compacts the file, puts a backup in through SQLite, or changes the schema.
    void reshape()
    {
        switch (m_rng.bounded(4)) {
        case 0:
            vacuumElsewhere(m_rng.bounded(2) == 0);
            break;
        case 1:
            restoreElsewhere();
            break;
        default:
            changeSchema();
            break;
        }
        playedWhileDead();
    }

    // Whether the application's process has ended, told without reaping it: a fault of its file layer kills it at
    // any call, also on a worker of its own after its last answer, and nothing here sees it until the next question.
    bool appEnded() const
    {
        if (!m_app)
            return true;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_app->processId()));
        if (m_app->processId() <= 0 || !stat.open(QIODevice::ReadOnly))
            return true;
        // "pid (name) state ...": a zombie has let go of every file and lock.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close < 0 || line.mid(close + 2, 1) == "Z";
    }

    // Another program's act that found the application already ended by its fault was played while it was stopped,
    // with nothing of the application holding the log: it may have begun a round of its own that no map noted and
    // left it beside the file (a reader of its own, or its crash, keeping it from being copied in). The next start
    // may then ask, as after another program's crash while the application is stopped; the file as it is opens only
    // with the rest kept. So too beside an application whose every write of the file fails (a full disk): it cannot
    // copy that round in, so it never begins one of its own, and the round is left beside the file at its stop.
    void playedWhileDead()
    {
        if ((m_app && m_faultArmed && appEnded()) || databaseWritesFailForGood()) {
            m_pending.touched = true;
            m_pending.fileAsItIs = true;
        }
    }

    // VACUUM, as a database browser's "Compact" runs it, after a DELETE of the newest rows with `deleteFirst`.
    void vacuumElsewhere(bool deleteFirst)
    {
        if (deleteFirst && m_expected.size() > 12) {
            State next = m_expected;
            const QList<qint64> ids = next.keys();
            const qint64 above = ids.at(std::max<qsizetype>(10, ids.size() * 2 / 3));
            for (auto it = next.lowerBound(above + 1); it != next.end();)
                it = next.erase(it);
            otherWrite(QStringLiteral("DELETE FROM t WHERE id > %1;").arg(above), next);
        }
        // It changes no row; it rewrites the file's pages, and may make it smaller.
        if (!runElsewhere(m_path, QStringLiteral("VACUUM;")))
            forgetUncertain();
    }

    // "sqlite3 qorvlocal.db '.restore copy.db'": a copy taken earlier, or another database, put in through SQLite.
    void restoreElsewhere()
    {
        QString source;
        State state;
        if (!m_copies.isEmpty() && m_rng.bounded(3) != 0) {
            const Copy& copy = m_copies.at(int(m_rng.bounded(m_copies.size())));
            source = copy.file;
            state = copy.fileAlone;
        } else {
            source = anotherDatabase();
            state = anotherDatabaseState();
        }
        // Read from a copy of its own: opening a file in WAL mode makes files beside it.
        const QString from = scratchFile(QStringLiteral("restore.db"));
        QFile::copy(source, from);
        if (restoreThroughSQLite(m_path, from)) {
            m_expected = state;
            forgetUncertain();
        }
        removeScratch(from);
    }

    void changeSchema()
    {
        State next = m_expected;
        const int n = int(m_nextSchema++);
        QString sql;
        switch (m_rng.bounded(3)) {
        case 0:
            sql = QStringLiteral("CREATE TABLE s%1(a INTEGER, b BLOB); INSERT INTO s%1 VALUES(1, zeroblob(3000));")
                      .arg(n);
            next[schemaKey] = withSchemaEntry(next[schemaKey], QStringLiteral("table:s%1:2").arg(n));
            break;
        case 1:
            sql = QStringLiteral("CREATE INDEX tl%1 ON t(length(pad));").arg(n);
            next[schemaKey] = withSchemaEntry(next[schemaKey], QStringLiteral("index:tl%1:0").arg(n));
            break;
        default: {
            const QString entry = next[schemaKey].split(u' ').filter(QStringLiteral("table:t:")).value(0);
            const int columns = entry.section(u':', 2).toInt();
            sql = QStringLiteral("ALTER TABLE t ADD COLUMN c%1 INTEGER;").arg(n);
            next[schemaKey] = withSchemaEntry(next[schemaKey], QStringLiteral("table:t:%1").arg(columns + 1));
            break;
        }
        }
        otherWrite(sql, next);
    }

    // Another program writes and is killed: with its checkpoints on, or holding its log as the application does.
    void otherCrashes(bool ownCheckpoints)
    {
        State next = m_expected;
        const QString sql = QStringLiteral("BEGIN IMMEDIATE; ") + writes(next) + QStringLiteral(" COMMIT;");
        QProcess other;
        QStringList arguments { m_path, sql };
        if (ownCheckpoints)
            arguments << QStringLiteral("checkpoint");
        other.start(m_options.walHolder, arguments);
        other.waitForStarted(waitMs);
        const QDeadlineTimer deadline(waitMs);
        while (!other.canReadLine() && other.state() == QProcess::Running && !deadline.hasExpired())
            other.waitForReadyRead(100);
        if (other.readLine() == "ready\n") {
            m_expected = next;
            forgetUncertain();
        } else if (other.state() == QProcess::Running) {
            // Killed before it told: its commit may have been made or not.
            m_uncertain = next;
        }
        other.kill();
        other.waitForFinished(waitMs);
        playedWhileDead();
    }

    void checkpoint()
    {
        if (!ensureApp())
            return;
        const std::optional<QString> answer = ask(QStringLiteral("checkpoint"));
        if (answer && answer != u"ok" && !m_gone && !m_faultArmed)
            fail(QStringLiteral("a checkpoint of a file of its own failed: %1").arg(*answer));
    }

    void otherCheckpoint()
    {
        static const char* const modes[] = { "PASSIVE", "FULL", "RESTART", "TRUNCATE" };
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 200);
            sqlite3_exec(db,
                         QStringLiteral("PRAGMA wal_checkpoint(%1);")
                             .arg(QLatin1String(modes[m_rng.bounded(4)]))
                             .toUtf8()
                             .constData(),
                         nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
    }

    void reader()
    {
        if (m_reader) {
            stopReader();
            return;
        }
        m_reader = std::make_unique<QProcess>();
        m_reader->start(m_options.walHolder, { m_path, QStringLiteral("BEGIN; SELECT count(*) FROM t;") });
        m_reader->waitForStarted(waitMs);
        const QDeadlineTimer deadline(waitMs);
        while (!m_reader->canReadLine() && m_reader->state() == QProcess::Running && !deadline.hasExpired())
            m_reader->waitForReadyRead(100);
        if (m_reader->readLine() != "ready\n")
            stopReader();
    }

    void stopReader()
    {
        if (!m_reader)
            return;
        m_reader->kill();
        m_reader->waitForFinished(waitMs);
        m_reader.reset();
    }

    void touch()
    {
        static const char* const times[] = { "", "-d 2001-01-01 ", "-d '+1 hour' " };
        shell(QStringLiteral("touch %1%2").arg(QLatin1String(times[m_rng.bounded(3)]), quoted(m_path)));
        // A file told gone stays gone; touching it tells nothing new.
        settle(m_gone);
    }

    void copyOut()
    {
        Copy copy;
        copy.file = QDir(m_options.folder).filePath(QStringLiteral("copies/%1.db").arg(m_copies.size()));
        if (m_rng.bounded(4) == 0) {
            // "sqlite3 qorvlocal.db '.backup copy.db'", as the README says to back it up while the application runs.
            if (!backupThroughSQLite(m_path, copy.file))
                return;
            // The copy is closed: it holds everything itself, as a file copied after a quit does.
            removeSideFiles(copy.file);
        } else {
            copy.sideFiles = m_rng.bounded(3) == 0;
            QString command = QStringLiteral("cp %1 %2").arg(quoted(m_path), quoted(copy.file));
            if (copy.sideFiles) {
                for (const char* side : { "-wal", "-shm" })
                    command += QStringLiteral(" && { cp %1%3 %2%3 2>/dev/null || true; }")
                                   .arg(quoted(m_path), quoted(copy.file), QLatin1String(side));
            }
            if (!shell(command))
                return;
        }
        QString why;
        const std::optional<State> alone = stateOfFiles(copy.file, QString(), why);
        const std::optional<State> whole
            = copy.sideFiles ? stateOfFiles(copy.file, copy.file + QStringLiteral("-wal"), why) : alone;
        // A copy taken while a checkpoint wrote is torn: no one would put it back.
        if (!alone || !whole) {
            removeSideFiles(copy.file);
            QFile::remove(copy.file);
            return;
        }
        copy.fileAlone = *alone;
        copy.state = *whole;
        m_copies << copy;
    }

    void crashAndStart()
    {
        if (m_app)
            crashApp();
        startApp(anyStart());
    }

    void quitAndStart()
    {
        if (m_app)
            quitApp();
        if (m_broken.isEmpty())
            startApp(anyStart());
    }

    // ---- Backups of the folder ----------------------------------------------------------------------------------

    Tool anyTool(bool rename) { return Tool(m_rng.bounded(rename ? 4 : 3)); }

    QStringList anySideFiles()
    {
        QStringList sides;
        for (const char* side : { "-map", "-held", "-wal", "-shm" }) {
            if (m_rng.bounded(2) == 0)
                sides << QLatin1String(side);
        }
        return sides;
    }

    const Backup& anyBackup() { return m_backups.at(int(m_rng.bounded(m_backups.size()))); }

    // The profile folder backed up as a backup tool does it: the file and those of its side files that are there.
    void backupFolder(Tool tool, const QStringList& sides)
    {
        Backup backup;
        backup.folder = QDir(m_options.folder).filePath(QStringLiteral("backups/%1").arg(m_backups.size()));
        QDir().mkpath(backup.folder);
        backup.names << databaseName;
        for (const QString& side : sides) {
            if (QFileInfo::exists(m_path + side))
                backup.names << databaseName + side;
        }
        QStringList names;
        for (const QString& name : std::as_const(backup.names))
            names << quoted(name);
        const QString from = quoted(m_options.folder);
        const QString to = quoted(backup.folder);
        bool done = false;
        switch (tool) {
        case Tool::Tar:
            backup.archive = backup.folder + QStringLiteral(".tar");
            done = shell(QStringLiteral("tar cf %1 -C %2 %3 && tar xf %1 -C %4")
                             .arg(quoted(backup.archive), from, names.join(u' '), to));
            break;
        case Tool::CopyArchive:
        case Tool::Rename:
            done = shell(QStringLiteral("cd %1 && cp -a %2 %3").arg(from, names.join(u' '), to));
            break;
        case Tool::SyncTool:
            done = shell(syncCommand(m_options.folder, backup.folder, backup.names));
            break;
        }
        QString why;
        const QString file = QDir(backup.folder).filePath(databaseName);
        const QString log = file + QStringLiteral("-wal");
        std::optional<State> alone;
        std::optional<State> whole;
        if (done) {
            alone = stateOfFiles(file, QString(), why);
            whole = backup.withLog() ? stateOfFiles(file, log, why) : alone;
        }
        // A backup taken while a checkpoint wrote is torn: no one would put it back.
        if (!alone || !whole) {
            QDir(backup.folder).removeRecursively();
            if (!backup.archive.isEmpty())
                QFile::remove(backup.archive);
            return;
        }
        backup.fileAlone = *alone;
        backup.state = *whole;
        backup.digest = digestOf(file);
        if (backup.withLog())
            backup.logDigest = digestOf(log);
        m_backups << backup;
    }

    // What rsync -a does: each file copied to a temporary name beside its place, then renamed over it.
    static QString syncCommand(const QString& from, const QString& to, const QStringList& names)
    {
        QStringList steps;
        for (const QString& name : names) {
            const QString temporary = QDir(to).filePath(QStringLiteral(".%1.sync").arg(name));
            steps << QStringLiteral("cp -a %1 %2 && mv %2 %3")
                         .arg(quoted(QDir(from).filePath(name)), quoted(temporary), quoted(QDir(to).filePath(name)));
        }
        return steps.join(QStringLiteral(" && "));
    }

    // Puts a backup of the folder back as the tool does: tar and a sync tool replace each file by a new one, cp -a
    // overwrites it in place, a rename moves a copy made elsewhere over it. Files not in the backup stay.
    bool putBackFolder(const Backup& backup, Tool tool, const QStringList& names)
    {
        QStringList quotedNames;
        for (const QString& name : names)
            quotedNames << quoted(name);
        switch (tool) {
        case Tool::Tar:
            return shell(QStringLiteral("tar xf %1 -C %2 %3")
                             .arg(quoted(backup.archive.isEmpty() ? tarOf(backup) : backup.archive),
                                  quoted(m_options.folder), quotedNames.join(u' ')));
        case Tool::CopyArchive:
            return shell(QStringLiteral("cd %1 && cp -a %2 %3")
                             .arg(quoted(backup.folder), quotedNames.join(u' '), quoted(m_options.folder)));
        case Tool::SyncTool:
            return shell(syncCommand(backup.folder, m_options.folder, names));
        case Tool::Rename: {
            const QString staging = QDir(m_options.folder).filePath(QStringLiteral("copies/staging"));
            QDir(staging).removeRecursively();
            QDir().mkpath(staging);
            QStringList steps { QStringLiteral("cd %1 && cp -a %2 %3")
                                    .arg(quoted(backup.folder), quotedNames.join(u' '), quoted(staging)) };
            for (const QString& name : names)
                steps << QStringLiteral("mv %1 %2")
                             .arg(quoted(QDir(staging).filePath(name)), quoted(QDir(m_options.folder).filePath(name)));
            return shell(steps.join(QStringLiteral(" && ")));
        }
        }
        return false;
    }

    // An archive of a backup taken by another tool, for a put back by tar.
    QString tarOf(const Backup& backup)
    {
        const QString archive = backup.folder + QStringLiteral(".tar");
        QStringList names;
        for (const QString& name : backup.names)
            names << quoted(name);
        shell(QStringLiteral("tar cf %1 -C %2 %3").arg(quoted(archive), quoted(backup.folder), names.join(u' ')));
        return archive;
    }

    // A backup of the folder put back after a crash or a quit, as users put back the folder of their home's backup.
    void restoreFolderStopped(const Backup& backup, Tool tool, bool crash, const StartAs& as)
    {
        note(QStringLiteral("(%1 of %2, after a %3)")
                 .arg(toolName(tool), backup.names.join(u' '),
                      crash ? QStringLiteral("crash") : QStringLiteral("quit")));
        stopApp(crash);
        const std::optional<Run> run = stoppedRun();
        if (!run || !putBackFolder(backup, tool, backup.names))
            return;
        putBackWhileStopped(*run, backup.fileAlone, backup.state, backup.withLog() ? backup.logDigest : QByteArray());
        startApp(as);
    }

    // What the next start must do after a file with the state `alone` (with `withLog` when it came with a log of its
    // own, whose digest is `ownLog`) was put in place of the stopped run's.
    void putBackWhileStopped(const Run& run, const State& alone, const State& withLog, const QByteArray& ownLog)
    {
        m_pending.touched = true;
        // The file and log at the path are no longer the run's: what is lost of the run is told by its own files.
        m_pending.fileAsItIs = false;
        m_pending.inPlace << alone << withLog;
        // An earlier act may have put the run's very file and log at the path (a backup with its own log, put back
        // while the application ran), and noted them as still there. This put back may have written over both, and
        // what is left of them is told by their files as they are now, below.
        m_pending.lost.removeIf(
            [&run](const Lost& lost) { return lost.state == run.state && lost.logDigest == run.logDigest; });
        m_pending.lost << lostAfterStop(QStringLiteral("the run before the backup was put back"), run);
        if (!ownLog.isEmpty() && withLog != alone)
            m_pending.lost << Lost { QStringLiteral("the backup's own log"), withLog, true, true, ownLog };
    }

    // A backup of the folder unpacked while the application runs: its file is another, whatever came with it.
    void restoreFolderRunning(const Backup& backup, Tool tool)
    {
        stopReader();
        if (backup.digest == digestOf(m_path))
            return;
        QStringList names = backup.names;
        // Overwritten in place under a running application, its log and index would be another program's damage.
        if (tool == Tool::CopyArchive) {
            names.removeAll(databaseName + QStringLiteral("-wal"));
            names.removeAll(databaseName + QStringLiteral("-shm"));
        }
        note(QStringLiteral("(%1 of %2)").arg(toolName(tool), names.join(u' ')));
        Held held(m_path, keptTags());
        if (!putBackFolder(backup, tool, names))
            return;
        held.actDone();
        // `cp -a` writes over a file in place, unless it has another name (the guard's "-held"): keeping hard links as
        // they are, it then may unlink it and make a new one. The run's file is written over where a name copied still
        // names it: the path, or its second name copied with it.
        const auto writtenOver = [&](const QString& name) {
            return names.contains(name) && inodeOf(QDir(m_options.folder).filePath(name)) == held.fileInode;
        };
        const bool inPlace = writtenOver(databaseName) || writtenOver(databaseName + QStringLiteral("-held"));
        const bool withLog = names.contains(databaseName + QStringLiteral("-wal"));
        std::optional<Lost> ownLog;
        if (withLog && backup.state != backup.fileAlone)
            ownLog = Lost { QStringLiteral("the backup's own log"), backup.state, true, true, backup.logDigest };
        replaced(withLog ? backup.state : backup.fileAlone, held, inPlace, { backup.fileAlone }, ownLog);
    }

    // ---- Other files in place -----------------------------------------------------------------------------------

    void sameBytes()
    {
        const QString copy = m_path + QStringLiteral(".same");
        if (!shell(QStringLiteral("cp -p %1 %2").arg(quoted(m_path), quoted(copy))))
            return;
        const QByteArray copied = digestOf(copy);
        bool same = copied == digestOf(m_path);
        QString why;
        const std::optional<State> state = stateOfFiles(copy, QString(), why);
        if (!state)
            return (void)QFile::remove(copy);
        const bool rename = m_rng.bounded(2) == 0;
        Held held(m_path, keptTags());
        // A checkpoint of the application's may have written its file since the copy: the copy is then an older one,
        // whether it goes over the file or is renamed over it.
        same = same && digestOf(m_path) == copied;
        shell(rename ? QStringLiteral("mv %1 %2").arg(quoted(copy), quoted(m_path))
                     : QStringLiteral("cp %1 %2 && rm %1").arg(quoted(copy), quoted(m_path)));
        held.actDone();
        // Or between the look and the rename.
        const QString heldName = m_path + QStringLiteral("-held");
        if (rename && QFileInfo::exists(heldName) && digestOf(heldName) != copied)
            same = false;
        if (same)
            samePutBack(held, *state, !rename);
        else
            replaced(*state, held, !rename);
    }

    // The file's own bytes put in place again: it is still this database, and writes go on. Unless a checkpoint of
    // the application's ran while they were put in place: it may have written the file just before, and they are then
    // an older copy, which the guard tells as another file. Which came first the files cannot tell, and either answer
    // is right then.
    void samePutBack(const Held& held, const State& state, bool inPlace)
    {
        const std::optional<QString> answer = ask(QStringLiteral("settle"));
        if (!answer)
            return diedWhileTelling();
        if (*answer == u"ok")
            return toldNone();
        if (*answer != u"gone" || !held.copiedMeanwhile())
            return (void)fail(QStringLiteral("after %1 the application told \"%2\"").arg(m_acts.last(), *answer));
        replaced(state, held, inPlace, {}, std::nullopt, false);
    }

    void putOlderCopy()
    {
        const Copy& copy = m_copies.at(int(m_rng.bounded(m_copies.size())));
        stopReader();
        const bool rename = m_rng.bounded(2) == 0;
        Held held(m_path, keptTags());
        const QByteArray copied = digestOf(copy.file);
        bool same = copied == digestOf(m_path);
        shell(rename ? QStringLiteral("cp %1 %2.tmp && mv %2.tmp %2").arg(quoted(copy.file), quoted(m_path))
                     : QStringLiteral("cp %1 %2").arg(quoted(copy.file), quoted(m_path)));
        held.actDone();
        if (!rename)
            m_pending.copiedInPlace << copy.file;
        // A checkpoint of the application's may have written its file between the look and the rename.
        const QString heldName = m_path + QStringLiteral("-held");
        if (rename && QFileInfo::exists(heldName) && digestOf(heldName) != copied)
            same = false;
        if (same)
            samePutBack(held, copy.fileAlone, !rename);
        else
            replaced(copy.fileAlone, held, !rename);
    }

    QString anotherDatabase()
    {
        const QString other = QDir(m_options.folder).filePath(QStringLiteral("copies/other.db"));
        if (!QFileInfo::exists(other)) {
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(other).constData(), &db);
            sqlite3_exec(db,
                         "CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER, pad BLOB); CREATE INDEX tv ON t(v); "
                         "INSERT INTO t VALUES(1, 7, CAST(printf('%.*c', 50, char(65 + 7 % 26)) AS BLOB)); "
                         "PRAGMA journal_mode=WAL;",
                         nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        return other;
    }

    static State anotherDatabaseState()
    {
        return State { { schemaKey, QStringLiteral("index:tv:0 table:t:3") }, { 1, QStringLiteral("7:50") } };
    }

    void putAnotherDatabase()
    {
        stopReader();
        const QString other = anotherDatabase();
        const bool same = digestOf(other) == digestOf(m_path);
        Held held(m_path, keptTags());
        shell(QStringLiteral("cp %1 %2").arg(quoted(other), quoted(m_path)));
        held.actDone();
        m_pending.copiedInPlace << other;
        // The same bytes again: as with an older copy that holds them (a checkpoint may copy the log meanwhile).
        if (same)
            samePutBack(held, anotherDatabaseState(), true);
        else
            replaced(anotherDatabaseState(), held, true);
    }

    // Another file is in place while the application runs (`state`, or any of `alsoInPlace`, the way it opens): it
    // is told, writes fail from then on, it stays as it was put until the application ends, and what the
    // application's log held is kept with the file it was written for.
    void replaced(const State& state, const Held& held, bool inPlace, const QList<State>& alsoInPlace = {},
                  const std::optional<Lost>& ownLog = std::nullopt, std::optional<bool> crashFirst = std::nullopt)
    {
        const State before = m_expected;
        const Pending pendingBefore = m_pending;
        const std::optional<QByteArray> putInPlaceBefore = m_putInPlace;
        // m_expected is the file put in place from here on, so the write that met a fault before the act is noted
        // now: its frames may be in the log kept with the file it was written for.
        const std::optional<State> uncertainBefore = m_uncertain;
        m_pending.touched = true;
        m_pending.inPlace << state << alsoInPlace;
        if (ownLog)
            m_pending.lost << *ownLog;
        m_putInPlace = digestOf(m_path);
        m_expected = state;
        const auto lostHere = [&](bool told) {
            m_pending.lost << lostWhileRunning(QStringLiteral("the run whose file was replaced"), held, before, inPlace,
                                               told);
            m_pending.lost.last().uncertain = uncertainBefore;
        };
        if (crashFirst.value_or(m_rng.bounded(4) == 0)) {
            note(QStringLiteral("(a crash before the application could tell)"));
            stopApp(true);
            lostHere(false);
            startApp(anyStart());
            return;
        }
        std::optional<std::optional<QString>> answer;
        if (m_app)
            answer = ask(QStringLiteral("settle"));
        // Written over in place while a checkpoint copied the log in, from its first frame again (retried after a
        // fault): every page the copy changed may have been written back, and the file is then the application's
        // own. Nothing replaced is right then, and only then: the file with its log reads as the last commit, whole.
        QString why;
        if (inPlace && answer == u"ok" && stateOfFiles(m_path, m_path + QStringLiteral("-wal"), why) == before) {
            note(QStringLiteral("(the copy written back by a checkpoint)"));
            m_pending = pendingBefore;
            m_putInPlace = putInPlaceBefore;
            m_expected = before;
            return toldNone();
        }
        if (!settle(true, answer)) {
            if (m_died)
                lostHere(false);
            return;
        }
        lostHere(true);
        if (m_faultArmed && held.logInode != 0 && inodeOf(m_path + QStringLiteral("-wal")) == held.logInode) {
            m_logLeftBeside = held.logInode;
            m_pending.lost.last().leftBeside = true;
        }
        State ignored = m_expected;
        if (ask(writes(ignored)) == u"ok")
            fail(QStringLiteral("a write was reported saved into a file found replaced"));
    }

    void moveAwayAndBack()
    {
        const QString moved = QDir(m_options.folder).filePath(QStringLiteral("moved.db"));
        if (!shell(QStringLiteral("mv %1 %2").arg(quoted(m_path), quoted(moved))))
            return;
        m_pending.touched = true;
        // The moved file is the application's own: the next start may open it as it is, without what was kept.
        m_pending.fileAsItIs = true;
        const auto moveBack = [&] { shell(QStringLiteral("mv %1 %2").arg(quoted(moved), quoted(m_path))); };
        if (!settle(true))
            return m_died ? moveBack() : void();
        // A reader that holds a snapshot keeps part of the log out of the moved file until it lets go.
        stopReader();
        const std::optional<QString> again = ask(QStringLiteral("settle"));
        if (!again)
            return m_died ? moveBack() : void();
        if (*again != u"gone")
            return (void)fail(QStringLiteral("the moved file was taken back"));
        stopApp(m_rng.bounded(2) == 0);
        moveBack();
        if (m_broken.isEmpty())
            startApp(anyStart());
    }

    void deleteAndPutBack()
    {
        stopReader();
        const State before = m_expected;
        const Copy copy = m_copies.at(int(m_rng.bounded(m_copies.size())));
        Held held(m_path, keptTags());
        QFile::remove(m_path);
        held.actDone();
        m_pending.touched = true;
        m_pending.inPlace << copy.fileAlone;
        const bool told = settle(true);
        if (!told && !m_died)
            return;
        m_pending.lost << lostWhileRunning(QStringLiteral("the run whose file was deleted"), held, before, false, told);
        if (m_app)
            quitApp();
        QFile::copy(copy.file, m_path);
        m_expected = copy.fileAlone;
        // The copy as it is, or, when it is the very file the log was set aside from, with that log read in.
        m_died = false;
        if (m_broken.isEmpty())
            startApp(anyStart());
    }

    void restoreAfterCrash()
    {
        const Copy& copy = m_copies.at(int(m_rng.bounded(m_copies.size())));
        stopApp(true);
        const std::optional<Run> run = stoppedRun();
        if (!run)
            return;
        QString command = QStringLiteral("cp %1 %2").arg(quoted(copy.file), quoted(m_path));
        if (copy.sideFiles) {
            for (const char* side : { "-wal", "-shm" }) {
                const QString from = copy.file + QLatin1String(side);
                command += QFileInfo::exists(from)
                    ? QStringLiteral(" && cp %1 %2%3").arg(quoted(from), quoted(m_path), QLatin1String(side))
                    : QStringLiteral(" && rm -f %1%2").arg(quoted(m_path), QLatin1String(side));
            }
        }
        shell(command);
        const QString log = copy.file + QStringLiteral("-wal");
        putBackWhileStopped(*run, copy.fileAlone, copy.state,
                            copy.sideFiles && QFileInfo::exists(log) ? digestOf(log) : QByteArray());
        startApp(anyStart());
    }

    // Another program uses the file while the application is stopped: it writes and quits (taking in any log left
    // beside the file), compacts it, or crashes, with or without its checkpoints, leaving a log of its own.
    void otherWhileStopped()
    {
        stopApp(m_rng.bounded(2) == 0);
        const std::optional<Run> run = stoppedRun();
        if (!run)
            return;
        switch (m_rng.bounded(4)) {
        case 0:
            otherWrites();
            break;
        case 1:
            vacuumElsewhere(m_rng.bounded(2) == 0);
            break;
        default:
            m_pending.touched = true;
            m_pending.fileAsItIs = true;
            otherCrashes(m_rng.bounded(2) == 0);
            break;
        }
        // Opening the file, the other program read in the log beside it, and what it did builds on that: commits lost
        // elsewhere that the path held are now in its file, or in the log it left, which the next start is checked
        // for as the state the other program left.
        const QString log = m_path + QStringLiteral("-wal");
        const QByteArray logNow = QFileInfo(log).size() > 0 ? digestOf(log) : QByteArray();
        if (digestOf(m_path) != run->fileDigest || logNow != run->logDigest)
            m_pending.lost.removeIf([&run](const Lost& lost) { return lost.state == run->state; });
        startApp(anyStart());
    }

    void deleteMap(bool stopped)
    {
        if (stopped) {
            stopApp(m_rng.bounded(2) == 0);
            if (!stoppedRun())
                return;
        }
        QFile::remove(m_path + QStringLiteral("-map"));
        m_pending.touched = true;
        m_pending.fileAsItIs = true;
        if (stopped && m_broken.isEmpty())
            startApp(anyStart());
    }

    void armFault()
    {
        if (m_faultArmed && m_rng.bounded(2) == 0) {
            if (const std::optional<QString> answer = ask(QStringLiteral("fault off")); answer && *answer != u"ok")
                fail(QStringLiteral("disarming the fault answered %1").arg(*answer));
            m_faultArmed = false;
            return;
        }
        arm(anyFault());
    }

    void arm(const QString& words)
    {
        note(QStringLiteral("(fault %1)").arg(words));
        const std::optional<QString> answer = ask(QStringLiteral("fault ") + words);
        if (answer && *answer != u"ok")
            fail(QStringLiteral("arming the fault answered %1").arg(*answer));
        m_faultArmed = true;
        m_faultWords = words;
    }

    // Whether every write of a file named as the database's fails with a full disk until the fault is taken away:
    // the kept copy of the file is named so too.
    bool databaseWritesFailForGood() const
    {
        static const QRegularExpression fullForGood(QStringLiteral("^(db|any) (write|any) \\d+\\+ enospc$"));
        return m_faultArmed && fullForGood.match(m_faultWords).hasMatch();
    }

    // Whether every write or sync of a file named as the log's fails until the fault is taken away: the kept copy of
    // the log is named so too.
    bool logWritesFailForGood() const
    {
        static const QRegularExpression fullForGood(
            QStringLiteral("^(wal|any) (write|sync|any) \\d+\\+ (enospc|eio)$"));
        return m_faultArmed && fullForGood.match(m_faultWords).hasMatch();
    }

    // ---- Checks -------------------------------------------------------------------------------------------------

    // Looks until the application told what changed (`asked`: the answer to a look already asked); `gone` is what it
    // must have told.
    bool settle(bool gone, const std::optional<std::optional<QString>>& asked = std::nullopt)
    {
        if (!asked && !m_app)
            return true;
        const std::optional<QString> answer = asked ? *asked : ask(QStringLiteral("settle"));
        if (!answer) {
            diedWhileTelling();
            return false;
        }
        if (*answer != (gone ? u"gone" : u"ok"))
            return fail(QStringLiteral("after %1 the application told \"%2\"").arg(m_acts.last(), *answer));
        m_gone = gone;
        if (!gone)
            toldNone();
        return true;
    }

    // A change of the file told to be none while the map's writes may fail: the map on the disk may still cut the log
    // at the last look before the change, and commits made since that look (another program's, which no look saw) are
    // past the cut, where nothing tells they were made on this file. A start after a crash may then keep them aside
    // and ask; the file as it is opens only with the rest kept.
    void toldNone()
    {
        static const QRegularExpression mapFault(QStringLiteral("^(map|any) (write|sync|any) \\d+\\+? (enospc|eio)$"));
        if (m_faultArmed && mapFault.match(m_faultWords).hasMatch()) {
            m_pending.touched = true;
            m_pending.fileAsItIs = true;
        }
    }

    // The application ended by its fault while it told a change of its file: the map on the disk cuts the log at the
    // last look that found the file as expected, and commits since (another program's, which no look saw yet) may
    // have read another file's pages for all the files can tell, as when another file was put in place and the file
    // put back before it was told. The next start may keep the log aside with the file and ask; the file as it is
    // opens only with the rest kept.
    void diedWhileTelling()
    {
        if (m_died) {
            m_pending.touched = true;
            m_pending.fileAsItIs = true;
        }
    }

    bool ensureApp() { return m_app || startApp(anyStart()); }

    Survey survey()
    {
        Survey survey;
        const QString log = m_path + QStringLiteral("-wal");
        survey.fileDigest = digestOf(m_path);
        if (QFileInfo(log).size() > 0)
            survey.logDigest = digestOf(log);
        QString why;
        survey.fileAlone = stateOfFiles(m_path, QString(), why);
        survey.withLog = survey.logDigest.isEmpty() ? survey.fileAlone : stateOfFiles(m_path, log, why);
        return survey;
    }

    // The run that stopped last, as its file and log hold it: every commit answered "ok", whatever the guard did.
    std::optional<Run> stoppedRun()
    {
        if (!m_broken.isEmpty())
            return std::nullopt;
        const Survey survey = this->survey();
        // A log the application could not set aside is not the file's: the file alone is what was put in place.
        const bool leftBeside = m_logLeftBeside && inodeOf(m_path + QStringLiteral("-wal")) == m_logLeftBeside;
        const std::optional<State> atPath = leftBeside ? survey.fileAlone : survey.withLog;
        // Unreadable (the test's own copy of the files met a full disk, say) is never a committed state, also where
        // no state is uncertain.
        if (!atPath || (atPath != m_expected && atPath != m_uncertain && !m_uncertainEarlier.contains(*atPath))) {
            fail(QStringLiteral("the file%1 at the path hold%2 %3, not the last committed state: %4")
                     .arg(leftBeside ? QString() : QStringLiteral(" and log"),
                          leftBeside ? QStringLiteral("s") : QString(), describe(atPath),
                          atPath ? differences(*atPath, m_expected) : QString()));
            return std::nullopt;
        }
        m_expected = *atPath;
        forgetUncertain();
        return Run { *atPath, survey.fileDigest, survey.logDigest, !leftBeside && survey.fileAlone != survey.withLog };
    }

    // What an act after the stop left of the stopped run: its file anywhere by its bytes, its log beside.
    Lost lostAfterStop(const QString& what, const Run& run) const
    {
        const bool fileKept
            = digestOf(m_path) == run.fileDigest || digestOf(m_path + QStringLiteral("-held")) == run.fileDigest;
        const bool logThere = !run.logDigest.isEmpty() && digestOf(m_path + QStringLiteral("-wal")) == run.logDigest;
        return Lost { what, run.state, fileKept, run.logMatters && logThere, run.logDigest };
    }

    // What an act while the application ran left of its file and log: held by it when it was told, else where their
    // names are after its crash. A log counts when frames were uncopied both before the act and right after it.
    Lost lostWhileRunning(const QString& what, const Held& held, const State& state, bool inPlace, bool told) const
    {
        bool fileKept = !inPlace;
        bool logThere = true;
        if (!told) {
            fileKept = fileKept
                && (inodeOf(m_path + QStringLiteral("-held")) == held.fileInode || inodeOf(m_path) == held.fileInode);
            logThere = held.logInode != 0 && inodeOf(m_path + QStringLiteral("-wal")) == held.logInode;
        }
        Lost lost { what,           state,        fileKept, held.uncopiedBefore && held.uncopiedAfter && logThere,
                    held.logDigest, held.logPages };
        lost.fileCopyBarred = fileKept && databaseWritesFailForGood();
        // The log the run held, no longer at the path (another renamed or unpacked over it): the guard keeps what it
        // holds by writing a copy, named as the log is, which a disk full for every write or sync of the log forbids.
        if (logWritesFailForGood() && (held.logInode == 0 || inodeOf(m_path + QStringLiteral("-wal")) != held.logInode))
            lost.logMatters = false;
        // A write that met a fault before the act may have committed or not: its frames may be in the log kept.
        if (state == m_expected)
            lost.uncertain = m_uncertain;
        return lost;
    }

    // The commits of `lost` are opened, or kept: in a set with their file, or, where that file was overwritten in
    // place, at least their log.
    bool keptOrOpened(const Lost& lost, const State& opened)
    {
        if (opened == lost.state || opened == lost.uncertain || !lost.logMatters)
            return true;
        const QMap<QString, KeptSet> sets = keptSets();
        if (lost.fileKept) {
            QStringList seen;
            for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
                if (it->file.isEmpty())
                    continue;
                const std::optional<State> state = keptState(it.key(), *it);
                if (state == lost.state || (state && state == lost.uncertain))
                    return true;
                seen << QStringLiteral("%1: %2").arg(
                    it.key(),
                    state ? differences(*state, lost.state)
                          : QStringLiteral("unreadable (%1)").arg(m_keptWhy.value(it.key())));
            }
            for (const KeptSet& set : sets) {
                if (lost.fileCopyBarred && !set.log.isEmpty() && digestOf(set.log) == lost.logDigest)
                    return true;
            }
            return fail(QStringLiteral("%1: its commits (%2) are in no kept set with the file they were written "
                                       "for (kept: %3)")
                            .arg(lost.what, differences(opened, lost.state),
                                 seen.isEmpty() ? QStringLiteral("no file") : seen.join(QStringLiteral(" | "))));
        }
        for (const KeptSet& set : sets) {
            if (!set.log.isEmpty() && digestOf(set.log) == lost.logDigest)
                return true;
        }
        // Nothing of it is lost where the file opened holds it whole (a checkpoint of the run wrote its pages into the
        // copy as it came in).
        if (lost.logPages && holdsLog(m_path, *lost.logPages))
            return true;
        return fail(QStringLiteral("%1: the log of its commits (%2) was not kept")
                        .arg(lost.what, differences(opened, lost.state)));
    }

    // The tags of everything kept aside beside the file.
    QSet<QString> keptTags()
    {
        const QMap<QString, KeptSet> sets = keptSets();
        return QSet<QString>(sets.keyBegin(), sets.keyEnd());
    }

    QMap<QString, KeptSet> keptSets()
    {
        static const QRegularExpression kept(QStringLiteral("^%1(\\.|-wal\\.|-shm\\.|-map\\.)(.+)\\.orphaned$")
                                                 .arg(QRegularExpression::escape(databaseName)));
        static const QRegularExpression time(QStringLiteral("^\\d{8}-\\d{6}(-\\d+)?$"));
        QMap<QString, KeptSet> sets;
        for (const QString& name : QDir(m_options.folder).entryList(QDir::Files | QDir::Hidden)) {
            const QRegularExpressionMatch match = kept.match(name);
            if (!match.hasMatch())
                continue;
            const QString tag = match.captured(2);
            if (!time.match(tag).hasMatch())
                fail(QStringLiteral("a kept file's tag is no time: %1").arg(name));
            const QString path = QDir(m_options.folder).filePath(name);
            KeptSet& set = sets[tag];
            if (match.captured(1) == u".")
                set.file = path;
            else if (match.captured(1) == u"-wal.")
                set.log = path;
        }
        return sets;
    }

    // A kept set opened as a database: its file and log linked side by side and read without writing either, never
    // opened in place. Not copied: a copy of a set of a large file needs that much room again, which the disk of a
    // busy machine may lack just then, and a set kept whole would read as unreadable. Where the file system gives no
    // second name, they are copied.
    std::optional<State> keptState(const QString& tag, const KeptSet& set)
    {
        const QString key = QStringLiteral("%1 %2 %3")
                                .arg(tag)
                                .arg(QFileInfo(set.file).size())
                                .arg(set.log.isEmpty() ? -1 : QFileInfo(set.log).size());
        if (!m_keptStates.contains(key)) {
            const QString scratch = scratchFile(QStringLiteral("kept.db"));
            removeScratch(scratch);
            const auto linked = [](const QString& from, const QString& to) {
                return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
            };
            QString why;
            std::optional<State> state;
            if (linked(set.file, scratch) && (set.log.isEmpty() || linked(set.log, scratch + QStringLiteral("-wal"))))
                state = readState(scratch, true, why, true);
            else
                state = stateOfFiles(set.file, set.log, why);
            removeScratch(scratch);
            m_keptStates.insert(key, state);
            m_keptWhy.insert(tag, why);
        }
        return m_keptStates.value(key);
    }

    QString scratchFile(const QString& name) const
    {
        return QDir(m_options.folder).filePath(QStringLiteral("scratch/") + name);
    }

    static void removeSideFiles(const QString& file)
    {
        for (const char* side : { "-wal", "-shm", "-journal" })
            QFile::remove(file + QLatin1String(side));
    }

    void removeScratch(const QString& file) const
    {
        QFile::remove(file);
        removeSideFiles(file);
    }

    // How a database file reads, with the log given beside it or alone: read from copies, since reading makes files.
    std::optional<State> stateOfFiles(const QString& file, const QString& log, QString& why) const
    {
        const QString scratch = scratchFile(QStringLiteral("read.db"));
        removeScratch(scratch);
        std::optional<State> state;
        if (QFile::copy(file, scratch) && (log.isEmpty() || QFile::copy(log, scratch + QStringLiteral("-wal"))))
            state = readState(scratch, true, why);
        else
            why = QStringLiteral("%1 could not be copied").arg(file);
        removeScratch(scratch);
        return state;
    }

    // With `ended`, the application that ran beside the file put in place ended: what comes after is not its doing.
    void checkPutInPlace(bool ended = true)
    {
        QString why;
        if (m_putInPlace && digestOf(m_path) != *m_putInPlace) {
            // A file put in place with a log of its own may have taken that log in through another program (a
            // checkpoint, a backup through SQLite): the file alone then holds the state it was put in with.
            if (stateOfFiles(m_path, QString(), why) == m_expected) {
                m_putInPlace = digestOf(m_path);
                // Its commits are in that file now, which is no longer for the application to keep.
                m_pending.lost.removeIf(
                    [this](const Lost& lost) { return lost.state == m_expected && lost.logMatters; });
            } else if (!m_pending.copiedInPlace.isEmpty()
                       && mixtureOf(m_path, m_pending.copiedInPlace.constLast(), m_options.folder)) {
                // A checkpoint that wrote as the copy came in: the next start must not open the mixture.
                m_putInPlace = digestOf(m_path);
            } else {
                fail(QStringLiteral("the file put in place was written by the application"));
            }
        }
        if (ended)
            m_putInPlace.reset();
    }

    void checkNow()
    {
        if (m_putInPlace)
            checkPutInPlace(false);
        if (!m_broken.isEmpty() || m_gone || !m_app)
            return;
        QString why;
        const std::optional<State> now = readState(m_path, false, why);
        if (now && now == m_uncertain) {
            m_expected = *now;
            forgetUncertain();
        }
        if (now != m_expected)
            return (void)fail(
                QStringLiteral("another program reads %1 (%2), expected %3: %4")
                    .arg(describe(now), why, describe(m_expected), now ? differences(*now, m_expected) : QString()));
    }

    bool fail(const QString& what)
    {
        if (m_broken.isEmpty())
            m_broken = QStringLiteral("step %1 (%2): %3").arg(m_acts.size()).arg(m_acts.value(m_acts.size() - 1), what);
        return false;
    }

    // ---- Recipes --------------------------------------------------------------------------------------------------
    // What once broke the guard, found by hand, as fixed sequences of the same acts, each checked as the generated ones
    // are.

    struct Recipe
    {
        const char* name;
        void (Sequence::*play)();
    };

    static const QList<Recipe>& recipeList()
    {
        static const QList<Recipe> list {
            { "a backup of the folder put back by tar after a crash", &Sequence::folderPutBackByTar },
            { "a backup of the folder put back by cp -a after a crash", &Sequence::folderPutBackByCopy },
            { "a backup of the folder put back by a sync tool after a crash", &Sequence::folderPutBackBySyncTool },
            { "a backup of the folder put back by a rename after a crash", &Sequence::folderPutBackByRename },
            { "a backup renamed over the file after a crash", &Sequence::backupRenamedOver },
            { "Apply Them after a backup was copied over the file", &Sequence::applyAfterBackupCopiedOver },
            { "a plain crash after the disk was full at a checkpoint", &Sequence::crashAfterFullDiskAtCheckpoint },
            { "a plain crash after the disk was full at the map's write", &Sequence::crashAfterFullDiskAtMap },
            { "another program's DELETE then VACUUM", &Sequence::otherDeleteThenVacuum },
            { "another program's VACUUM", &Sequence::otherVacuum },
            { "another program's restore through SQLite", &Sequence::otherRestore },
            { "another program's restore through SQLite, then a quit", &Sequence::otherRestoreThenQuit },
            { "another database copied in while the map is made", &Sequence::copiedInWhileMapIsMade },
            { "a quit whose last checkpoint meets a full disk", &Sequence::quitOnFullDisk },
            { "Keep Them Aside after a checkpoint that a reader held back",
              &Sequence::keepAsideAfterHeldBackCheckpoint },
            { "a folder archive unpacked while the application runs", &Sequence::archiveUnpackedWhileRunning },
            { "another program writes 200 MB while the application idles", &Sequence::otherWritesWhileIdle },
        };
        return list;
    }

    // One act of a recipe, noted and checked as a generated act is.
    void step(const QString& act, const std::function<void()>& play)
    {
        if (!m_broken.isEmpty())
            return;
        note(act);
        play();
        if (m_broken.isEmpty() && m_died)
            recover();
        if (m_broken.isEmpty())
            checkNow();
    }

    // A press of the application that must be saved.
    void mustWrite(const QString& sql, const State& next)
    {
        step(QStringLiteral("the application writes"), [&] {
            appWrite(sql, next);
            if (m_broken.isEmpty() && m_expected != next)
                fail(QStringLiteral("a write was not saved: %1").arg(sql.left(100)));
        });
    }

    // Rows from `first` to `last` raised by `by`, as one press.
    void mustBump(qint64 first, qint64 last, qint64 by = 1)
    {
        State next = m_expected;
        const QString sql = bump(next, first, last, by);
        mustWrite(sql, next);
    }

    void mustCheckpoint()
    {
        step(QStringLiteral("the application copies its log in"), [&] {
            const std::optional<QString> answer = ask(QStringLiteral("checkpoint"));
            if (answer && *answer != u"ok")
                fail(QStringLiteral("a checkpoint of a file of its own failed: %1").arg(*answer));
        });
    }

    void plainCrashAndStart()
    {
        step(QStringLiteral("a crash and a start"), [&] {
            stopApp(true);
            startApp();
        });
    }

    void plainQuitAndStart()
    {
        step(QStringLiteral("a quit and a start"), [&] {
            stopApp(false);
            if (m_broken.isEmpty())
                startApp();
        });
    }

    qint64 lastId() const { return m_expected.lastKey(); }

    // A backup of the folder taken after a quit (the file and its map), put back after a crash that left its
    // log beside the file, as every such tool leaves it.
    void folderPutBack(Tool tool)
    {
        plainQuitAndStart();
        step(QStringLiteral("a backup of the folder"), [&] {
            backupFolder(tool, { QStringLiteral("-map") });
            if (m_backups.isEmpty())
                fail(QStringLiteral("the backup could not be taken"));
        });
        mustBump(1, lastId());
        mustCheckpoint();
        mustBump(5, 5, 7);
        step(QStringLiteral("a backup of the folder put back after a crash"),
             [&] { restoreFolderStopped(m_backups.last(), tool, true, {}); });
    }
    void folderPutBackByTar() { folderPutBack(Tool::Tar); }
    void folderPutBackByCopy() { folderPutBack(Tool::CopyArchive); }
    void folderPutBackBySyncTool() { folderPutBack(Tool::SyncTool); }
    void folderPutBackByRename() { folderPutBack(Tool::Rename); }

    // The crash left the log beside the file; a file manager put a backup in place by renaming a new file over
    // it: the crashed run's file lives on under its second name, and must be kept with its log.
    void backupRenamedOver()
    {
        step(QStringLiteral("a backup of the folder"), [&] { backupFolder(Tool::CopyArchive, {}); });
        // Copied in, and the log begun again: the file alone holds what the backup lacks.
        mustBump(1, lastId() / 2);
        mustCheckpoint();
        mustBump(lastId() / 2, lastId());
        mustCheckpoint();
        // Its commits stay in the log, as those of a crash right after them do.
        step(QStringLiteral("a reader holds a snapshot"), [&] { reader(); });
        mustBump(3, 3, 11);
        step(QStringLiteral("a backup put back by a rename after a crash"), [&] {
            if (m_backups.isEmpty())
                return (void)fail(QStringLiteral("the backup could not be taken"));
            restoreFolderStopped(m_backups.last(), Tool::Rename, true, {});
        });
    }

    // A copy made with ".backup" while the application runs; it runs on, is killed, the copy is put back with
    // cp, and the start is answered "Apply Them".
    void applyAfterBackupCopiedOver()
    {
        step(QStringLiteral("a copy out through SQLite"), [&] {
            Copy copy;
            copy.file = QDir(m_options.folder).filePath(QStringLiteral("copies/backup.db"));
            QString why;
            std::optional<State> state;
            if (backupThroughSQLite(m_path, copy.file)) {
                removeSideFiles(copy.file);
                state = stateOfFiles(copy.file, QString(), why);
            }
            if (!state)
                return (void)fail(QStringLiteral("the copy could not be made: %1").arg(why));
            copy.state = copy.fileAlone = *state;
            m_copies << copy;
        });
        for (qint64 by = 1; by <= 3; ++by)
            mustBump(by * 7, lastId() - by * 5, by);
        step(QStringLiteral("a backup put back after a crash, and Apply Them"), [&] {
            stopApp(true);
            const std::optional<Run> run = stoppedRun();
            if (!run)
                return;
            shell(QStringLiteral("cp %1 %2").arg(quoted(m_copies.last().file), quoted(m_path)));
            putBackWhileStopped(*run, m_copies.last().fileAlone, m_copies.last().fileAlone, {});
            StartAs as;
            as.apply = true;
            startApp(as);
        });
    }

    // The disk fills while checkpoints run, some fail, space is freed; one more write is answered "ok", and
    // a plain crash follows.
    void crashAfterFullDisk(const QString& fault)
    {
        for (int round = 0; round < 3; ++round) {
            State next = m_expected;
            const qint64 first = m_nextId;
            m_nextId += 1200;
            for (qint64 n = 0; n < 1200; ++n)
                next.insert(first + n, QStringLiteral("%1:%2").arg(first + n).arg(2000));
            mustWrite(QStringLiteral("WITH RECURSIVE i(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM i WHERE n < 1199) "
                                     "INSERT INTO t(id, v, pad) SELECT %1 + n, %1 + n, %2 FROM i;")
                          .arg(first)
                          .arg(padding(QStringLiteral("2000"), QStringLiteral("%1 + n").arg(first))),
                      next);
            step(QStringLiteral("the disk fills"), [&] { arm(fault); });
            step(QStringLiteral("the application copies its log in"), [&] { checkpoint(); });
            step(QStringLiteral("the application writes"), [&] { appWrites(false); });
            step(QStringLiteral("space is freed"), [&] {
                if (ask(QStringLiteral("fault off")) != u"ok")
                    fail(QStringLiteral("the fault could not be disarmed"));
                m_faultArmed = false;
            });
        }
        State next = m_expected;
        mustWrite(writes(next), next);
        plainCrashAndStart();
        mustWrite(writes(next = m_expected), next);
        mustCheckpoint();
        plainCrashAndStart();
    }
    void crashAfterFullDiskAtCheckpoint() { crashAfterFullDisk(QStringLiteral("any write 2+ enospc")); }
    void crashAfterFullDiskAtMap() { crashAfterFullDisk(QStringLiteral("map any 1+ enospc")); }

    // Another program compacts the file the application writes (a database browser's "Compact"), or puts a
    // backup in through SQLite: no replacement, saving goes on.
    void otherCompacts(const std::function<void()>& compact)
    {
        mustBump(lastId() * 5 / 6, lastId());
        step(QStringLiteral("another program compacts or restores the file"), compact);
        mustCheckpoint();
        State next = m_expected;
        mustWrite(writes(next), next);
        mustCheckpoint();
        plainCrashAndStart();
    }
    void otherDeleteThenVacuum()
    {
        otherCompacts([&] {
            State next = m_expected;
            const qint64 above = lastId() / 3;
            for (auto it = next.lowerBound(above + 1); it != next.end();)
                it = next.erase(it);
            if (!otherWrite(QStringLiteral("DELETE FROM t WHERE id > %1;").arg(above), next))
                return (void)fail(QStringLiteral("the other program's DELETE failed"));
            if (const std::optional<QString> error = runElsewhere(m_path, QStringLiteral("VACUUM;")))
                fail(QStringLiteral("the other program's VACUUM failed: %1").arg(*error));
        });
    }
    void otherVacuum()
    {
        otherCompacts([&] {
            if (const std::optional<QString> error = runElsewhere(m_path, QStringLiteral("VACUUM;")))
                fail(QStringLiteral("the other program failed: %1").arg(*error));
        });
    }
    // "sqlite3 qorvlocal.db '.restore backup.db'" of a backup taken before the file grew; the pages it grew by are
    // still only in the log.
    void restoreBackup()
    {
        const QString from = scratchFile(QStringLiteral("restore.db"));
        if (!backupThroughSQLite(m_path, from))
            return (void)fail(QStringLiteral("the backup through SQLite failed"));
        QString why;
        const std::optional<State> state = stateOfFiles(from, QString(), why);
        mustBump(1, lastId() / 2, 5);
        State next = m_expected;
        const qint64 first = m_nextId;
        m_nextId += 600;
        for (qint64 n = 0; n < 600; ++n)
            next.insert(first + n, QStringLiteral("%1:%2").arg(first + n).arg(2000));
        mustWrite(QStringLiteral("WITH RECURSIVE i(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM i WHERE n < 599) "
                                 "INSERT INTO t(id, v, pad) SELECT %1 + n, %1 + n, %2 FROM i;")
                      .arg(first)
                      .arg(padding(QStringLiteral("2000"), QStringLiteral("%1 + n").arg(first))),
                  next);
        step(QStringLiteral("another program restores the backup through SQLite"), [&] {
            if (!state || !restoreThroughSQLite(m_path, from))
                fail(QStringLiteral("the restore through SQLite failed: %1").arg(why));
            else
                m_expected = *state;
        });
        removeScratch(from);
    }
    void otherRestore()
    {
        restoreBackup();
        mustCheckpoint();
        State next = m_expected;
        mustWrite(writes(next), next);
        mustCheckpoint();
        plainCrashAndStart();
    }
    void otherRestoreThenQuit()
    {
        restoreBackup();
        plainQuitAndStart();
        State next = m_expected;
        mustWrite(writes(next), next);
        plainCrashAndStart();
    }

    // The map is gone, so a start makes it afresh from the file; meanwhile another database of the same size
    // is copied over it.
    void copiedInWhileMapIsMade()
    {
        const QString other = QDir(m_options.folder).filePath(QStringLiteral("copies/large-other.db"));
        std::optional<State> otherState;
        step(QStringLiteral("another database made from a copy"), [&] {
            State next = m_expected;
            const QString changed = bump(next, 1, 10, 1);
            QString why;
            if (backupThroughSQLite(m_path, other) && !runElsewhere(other, changed))
                otherState = stateOfFiles(other, QString(), why);
            removeSideFiles(other);
            if (!otherState || *otherState != next)
                fail(QStringLiteral("the other database could not be made: %1").arg(why));
        });
        step(QStringLiteral("a quit, the map deleted, a start, a write and another database put in place"), [&] {
            stopApp(false);
            QFile::remove(m_path + QStringLiteral("-map"));
            // The file as it was quit: nothing to check before the start maps it.
            StartAs as;
            as.check = false;
            if (!startApp(as))
                return;
            State next = m_expected;
            appWrite(writes(next), next);
            if (m_expected != next)
                return (void)fail(QStringLiteral("a write failed"));
            Held held(m_path, keptTags());
            shell(QStringLiteral("cp %1 %2").arg(quoted(other), quoted(m_path)));
            held.actDone();
            replaced(*otherState, held, true, {}, std::nullopt, false);
        });
        step(QStringLiteral("the application copies its log in"), [&] { checkpoint(); });
        plainCrashAndStart();
    }

    // The disk is full as the application quits, so its last checkpoint cannot grow the file.
    void quitOnFullDisk()
    {
        State next = m_expected;
        mustWrite(largeWrites(next), next);
        step(QStringLiteral("the disk fills"), [&] { arm(QStringLiteral("db write 1+ enospc")); });
        plainQuitAndStart();
        mustWrite(largeWrites(next = m_expected), next);
        step(QStringLiteral("the disk fills"), [&] { arm(QStringLiteral("any write 1+ enospc")); });
        plainQuitAndStart();
    }

    // An indexed column rewritten, a reader holds its snapshot, the same rows' other column rewritten; the
    // checkpoint copies only the pages the second write left alone, and the map is gone at the next start.
    void keepAsideAfterHeldBackCheckpoint()
    {
        const qint64 last = std::min<qint64>(300, lastId());
        // A snapshot taken before the first write keeps it in the log; one taken after it keeps the second there.
        std::unique_ptr<QProcess, void (*)(QProcess*)> before(nullptr, nullptr);
        std::unique_ptr<QProcess, void (*)(QProcess*)> after(nullptr, nullptr);
        step(QStringLiteral("a reader holds a snapshot"), [&] { before = holdSnapshot(); });
        mustBump(1, last, 3);
        step(QStringLiteral("a reader holds a snapshot, another lets go"), [&] {
            after = holdSnapshot();
            before.reset();
        });
        State next = m_expected;
        for (auto it = next.lowerBound(1); it != next.end() && it.key() <= last; ++it) {
            const QPair<qint64, qint64> row = rowOf(it.value());
            it.value() = QStringLiteral("%1:%2").arg(row.first).arg(row.second + 7);
        }
        mustWrite(QStringLiteral("UPDATE t SET pad = %1 WHERE id BETWEEN 1 AND %2;")
                      .arg(padding(QStringLiteral("length(pad) + 7"), QStringLiteral("v")))
                      .arg(last),
                  next);
        step(QStringLiteral("the application copies its log in"), [&] { checkpoint(); });
        step(QStringLiteral("a crash, the map deleted, and a start"), [&] {
            stopApp(true);
            after.reset();
            if (!stoppedRun())
                return;
            QFile::remove(m_path + QStringLiteral("-map"));
            m_pending.touched = true;
            m_pending.fileAsItIs = true;
            startApp();
        });
    }

    // Another program's read transaction, held until the process is let go of (killed).
    std::unique_ptr<QProcess, void (*)(QProcess*)> holdSnapshot() const
    {
        std::unique_ptr<QProcess, void (*)(QProcess*)> reader(new QProcess, [](QProcess* process) {
            process->kill();
            process->waitForFinished(waitMs);
            delete process;
        });
        reader->start(m_options.walHolder, { m_path, QStringLiteral("BEGIN; SELECT count(*) FROM t;") });
        const QDeadlineTimer deadline(waitMs);
        while (!reader->canReadLine() && reader->state() != QProcess::NotRunning && !deadline.hasExpired())
            reader->waitForReadyRead(100);
        return reader;
    }

    // An archive of the whole folder taken while the application ran, unpacked by tar while it runs; the
    // commits made since are only in the log it holds open, whose name tar took.
    void archiveUnpackedWhileRunning()
    {
        mustCheckpoint();
        step(QStringLiteral("a backup of the folder"), [&] {
            backupFolder(
                Tool::Tar,
                { QStringLiteral("-map"), QStringLiteral("-held"), QStringLiteral("-wal"), QStringLiteral("-shm") });
            if (m_backups.isEmpty())
                fail(QStringLiteral("the backup could not be taken"));
        });
        mustBump(lastId() / 2, lastId());
        mustCheckpoint();
        step(QStringLiteral("a reader holds a snapshot"), [&] { reader(); });
        for (qint64 id = 1; id <= 5; ++id)
            mustBump(id, id, 100 + id);
        step(QStringLiteral("a backup of the folder put back while it runs"), [&] {
            stopReader();
            const Backup& backup = m_backups.last();
            Held held(m_path, keptTags());
            if (!putBackFolder(backup, Tool::Tar, backup.names))
                return (void)fail(QStringLiteral("tar could not put the archive back"));
            held.actDone();
            std::optional<Lost> ownLog;
            if (backup.withLog() && backup.state != backup.fileAlone)
                ownLog = Lost { QStringLiteral("the backup's own log"), backup.state, true, true, backup.logDigest };
            replaced(backup.withLog() ? backup.state : backup.fileAlone, held, false, { backup.fileAlone }, ownLog,
                     false);
        });
        plainQuitAndStart();
    }

    // Another program writes 200 MB while the application only looks now and then, as its timer does; the
    // application holds the checkpoint lock, so only it can keep the log from growing.
    void otherWritesWhileIdle()
    {
        step(QStringLiteral("another program writes 200 MB"), [&] {
            QProcess other;
            other.start(m_options.walHolder,
                        { m_path,
                          QStringLiteral("CREATE TABLE IF NOT EXISTS big(id INTEGER PRIMARY KEY, b BLOB); "
                                         "INSERT OR REPLACE INTO big VALUES(abs(random()) % 20, randomblob(100000));"),
                          QStringLiteral("loop") });
            if (!other.waitForStarted(waitMs))
                return (void)fail(QStringLiteral("the other program did not start"));
            qint64 largest = 0;
            long rounds = 0;
            const QDeadlineTimer deadline(10 * waitMs);
            while (rounds < 2000 && other.state() == QProcess::Running && !deadline.hasExpired()) {
                if (!other.canReadLine()) {
                    other.waitForReadyRead(100);
                    continue;
                }
                const QByteArray line = other.readLine().trimmed();
                if (line.startsWith("rounds "))
                    rounds = line.mid(7).toLong();
                if (!ask(QStringLiteral("look")))
                    break;
                largest = std::max(largest, QFileInfo(m_path + QStringLiteral("-wal")).size());
            }
            other.kill();
            other.waitForFinished(waitMs);
            if (rounds < 2000)
                return (void)fail(QStringLiteral("the other program wrote only %1 rounds: %2")
                                      .arg(rounds)
                                      .arg(QString::fromUtf8(other.readAllStandardError())));
            m_expected[schemaKey] = withSchemaEntry(m_expected[schemaKey], QStringLiteral("table:big:2"));
            if (largest > 40 * 1024 * 1024)
                fail(QStringLiteral("the log grew to %1 MB while another program wrote 200 MB")
                         .arg(largest / (1024 * 1024)));
        });
        plainQuitAndStart();
    }

    mutable QRandomGenerator m_rng;
    GuardActs::Options m_options;
    QString m_path;
    std::unique_ptr<QProcess> m_app;
    std::unique_ptr<QProcess> m_reader;
    State m_expected;
    // A write that may have committed or not: it met a fault.
    std::optional<State> m_uncertain;
    // Earlier writes that met a fault since the last one saved (noteUncertain).
    QList<State> m_uncertainEarlier;
    mutable qint64 m_nextId = 1;
    qint64 m_rowBytes = 2'000;
    qint64 m_nextSchema = 1;
    bool m_filled = false;
    // The application told the file gone; writes must fail.
    bool m_gone = false;
    // A fault is armed in the running application's file layer; the application ended by it.
    bool m_faultArmed = false;
    // The words of the fault armed.
    QString m_faultWords;
    bool m_died = false;
    Pending m_pending;
    // The digest of the file put in place, which the application must leave as it is.
    std::optional<QByteArray> m_putInPlace;
    // What a start said as it did not open a copy put in place that holds pages of the application's too.
    std::optional<QString> m_refusedMixture;
    // The log of the application's that was told its file replaced while a fault of its file layer (a full disk) kept
    // it from setting the log aside: it stays beside the file put in place, by its inode, for the next start to keep.
    std::optional<quint64> m_logLeftBeside;
    QList<Copy> m_copies;
    QList<Backup> m_backups;
    QMap<QString, std::optional<State>> m_keptStates;
    // Why a kept set could not be read, by its tag.
    QMap<QString, QString> m_keptWhy;
    QStringList m_acts;
    QString m_broken;
};

} // namespace

GuardActs::Result GuardActs::run(quint64 seed, const Options& options)
{
    return Sequence(seed, options).run();
}

QStringList GuardActs::recipes()
{
    return Sequence::recipes();
}

GuardActs::Result GuardActs::recipe(const QString& name, const Options& options)
{
    const std::optional<Result> played = Sequence(0, options).play(name);
    return played ? *played : Result { QStringLiteral("no recipe is named %1").arg(name), {} };
}
