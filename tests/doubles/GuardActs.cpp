#include "doubles/GuardActs.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {
constexpr int waitMs = 60'000;
// What a row holds: its value, its padding's length, and whether the padding is whole (made of the letter its value
// gives, a mixture of pages shows there).
using State = QMap<qint64, QString>;

// The state of a database file as another program reads it; none with the reason when it cannot be read whole.
std::optional<State> readState(const QString& path, bool whole, QString& why)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        why = QStringLiteral("cannot open %1").arg(path);
        sqlite3_close(db);
        return std::nullopt;
    }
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
    if (whole) {
        each("PRAGMA integrity_check;", [&](sqlite3_stmt* statement) {
            const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            if (line != u"ok") {
                why = QStringLiteral("integrity: ") + line;
                state.reset();
            }
        });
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

QByteArray digestOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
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
    return QStringLiteral("%1 rows [%2 ...]").arg(state->size()).arg(rows.join(u' '));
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

// A copy of the file kept for later: the copy, its side files when they were copied with it, and what it holds as a
// database with them and without.
struct Copy
{
    QString file;
    bool sideFiles = false;
    State state;
    State fileAlone;
};

class Sequence final
{
public:
    Sequence(quint64 seed, const GuardActs::Options& options)
        : m_rng(seed)
        , m_options(options)
        , m_path(QDir(options.folder).filePath(QStringLiteral("qorvlocal.db")))
    {
        QDir(options.folder).mkpath(QStringLiteral("copies"));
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
        if (m_broken.isEmpty() && m_app) {
            stopReader();
            quitApp();
            if (m_broken.isEmpty())
                startApp();
        }
        return { m_broken, m_acts };
    }

private:
    // ---- The application --------------------------------------------------------------------------------------

    QString ask(const QString& line)
    {
        if (!m_app || m_app->state() != QProcess::Running) {
            fail(QStringLiteral("the application ended by itself"));
            return {};
        }
        m_app->write(line.toUtf8() + '\n');
        // Every line but "notice" has the application look at the file.
        if (line != u"notice")
            m_sinceLook = { m_expected };
        const QDeadlineTimer deadline(waitMs);
        while (!m_app->canReadLine() && !deadline.hasExpired() && m_app->state() == QProcess::Running)
            m_app->waitForReadyRead(100);
        if (!m_app->canReadLine()) {
            fail(QStringLiteral("the application did not answer \"%1\": %2")
                     .arg(line.left(60), QString::fromUtf8(m_app->readAllStandardError().right(400))));
            return {};
        }
        return QString::fromUtf8(m_app->readLine()).trimmed();
    }

    // Starts the application and checks what it opened against what may be there: the expected state, or, after a
    // backup was put back, that backup. Whatever else it opened than what was expected, it said so.
    bool startApp(const QList<State>& alsoAllowed = {})
    {
        const int keptBefore = keptFiles();
        m_app = std::make_unique<QProcess>();
        // PAVONET_GUARD_TRACE=1 shows what the application logs, for a seed that broke a check.
        if (qEnvironmentVariableIsSet("PAVONET_GUARD_TRACE"))
            m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app->start(m_options.dbHost, { m_path });
        if (!m_app->waitForStarted(waitMs))
            return fail(QStringLiteral("the application did not start"));
        const QString notice = ask(QStringLiteral("notice"));
        if (!m_broken.isEmpty())
            return false;
        m_gone = false;
        m_putInPlace.reset();
        // Whatever the start kept aside, it said so.
        if (keptFiles() > keptBefore && notice == u"none")
            return fail(QStringLiteral("the start kept changes aside without a word"));
        if (!m_filled)
            return true;
        QString why;
        const std::optional<State> opened = readState(m_path, true, why);
        if (!opened)
            return fail(QStringLiteral("the file opened unreadable: %1").arg(why));
        if (*opened == m_expected) {
            // The plain case is proven: nothing is asked or told.
            if (m_plainStop && notice != u"none")
                return fail(QStringLiteral("a start after a plain stop told: %1").arg(notice));
            return true;
        }
        if (!alsoAllowed.contains(*opened) && !m_kept.contains(*opened)) {
            QStringList near;
            for (const State& allowed : QList<State> { m_expected } + alsoAllowed + m_kept)
                near << differences(*opened, allowed);
            return fail(QStringLiteral("the start opened a mixture (told: %1): %2; against what it may open: %3")
                            .arg(notice, describe(opened), near.join(QStringLiteral(" | "))));
        }
        m_expected = *opened;
        return true;
    }

    bool fill()
    {
        // Rows of a few KB, or of tens of KB for a file of hundreds of MB (chains of overflow pages).
        const qint64 rowBytes = m_options.megabytes >= 64 ? 30'000 : 2'000;
        const qint64 rows = std::max<qint64>(40, qint64(m_options.megabytes) * 1024 * 1024 / rowBytes);
        const QString made = ask(
            QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER, pad BLOB); CREATE INDEX tv ON t(v); "
                           "WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < %1) "
                           "INSERT INTO t SELECT n, n, CAST(printf('%.*c', %2, char(65 + n % 26)) AS BLOB) FROM i;")
                .arg(rows)
                .arg(rowBytes));
        if (made != u"ok")
            return fail(QStringLiteral("filling the file failed: %1").arg(made));
        for (qint64 id = 1; id <= rows; ++id)
            m_expected.insert(id, QStringLiteral("%1:%2").arg(id).arg(rowBytes));
        m_nextId = rows + 1;
        m_filled = true;
        return ask(QStringLiteral("checkpoint")) == u"ok" || fail(QStringLiteral("the first checkpoint failed"));
    }

    void crashApp()
    {
        stopReader();
        m_app->kill();
        m_app->waitForFinished(waitMs);
        m_app.reset();
        checkPutInPlace();
    }

    void quitApp()
    {
        m_app->closeWriteChannel();
        if (!m_app->waitForFinished(waitMs) || m_app->exitStatus() != QProcess::NormalExit)
            fail(QStringLiteral("the application did not quit"));
        m_app.reset();
        checkPutInPlace();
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
        const QList<Choice> choices {
            { "the application writes", 14, [this] { appWrites(); } },
            { "another program writes", running ? 6 : 0, [this] { otherWrites(); } },
            { "the application copies its log in", 5, [this] { checkpoint(); } },
            { "another program asks for a checkpoint", 4, [this] { otherCheckpoint(); } },
            { "a reader holds a snapshot, or lets go", 3, [this] { reader(); } },
            { "touch", 3, [this] { touch(); } },
            { "a copy out", 5, [this] { copyOut(); } },
            { "a crash and a start", 4, [this] { crashAndStart(); } },
            { "a quit and a start", 2, [this] { quitAndStart(); } },
            { "the same bytes put back", running ? 3 : 0, [this] { sameBytes(); } },
            { "an older copy put in place", running && !m_copies.isEmpty() ? 3 : 0, [this] { putOlderCopy(); } },
            { "another database put in place", running ? 1 : 0, [this] { putAnotherDatabase(); } },
            { "moved away and back", running ? 2 : 0, [this] { moveAwayAndBack(); } },
            { "deleted, and a copy put back", running && !m_copies.isEmpty() ? 1 : 0, [this] { deleteAndPutBack(); } },
            { "a backup put back after a crash", !m_copies.isEmpty() ? 3 : 0, [this] { restoreAfterCrash(); } },
        };
        int total = 0;
        for (const Choice& choice : choices)
            total += choice.weight;
        int pick = int(m_rng.bounded(total));
        for (const Choice& choice : choices) {
            if (pick < choice.weight) {
                m_acts << QString::fromLatin1(choice.name);
                if (qEnvironmentVariableIsSet("PAVONET_GUARD_TRACE"))
                    qInfo("GuardActs: step %d: %s", int(m_acts.size()), choice.name);
                choice.play();
                if (m_broken.isEmpty())
                    checkNow();
                return;
            }
            pick -= choice.weight;
        }
    }

    // Some rows get a new value and padding, now and then one is added or removed; `into` learns what commits.
    QString writes(State& into) const
    {
        QStringList sql;
        const int count = 1 + int(m_rng.bounded(5));
        for (int i = 0; i < count; ++i) {
            const qint64 v = m_rng.bounded(1'000'000);
            const qint64 length = 100 + m_rng.bounded(m_options.megabytes >= 64 ? 40'000 : 3'000);
            const QString pad
                = QStringLiteral("CAST(printf('%.*c', %1, char(65 + %2 % 26)) AS BLOB)").arg(length).arg(v);
            const int kind = int(m_rng.bounded(10));
            if (kind == 0 || into.isEmpty()) {
                const qint64 id = m_nextId++;
                sql << QStringLiteral("INSERT INTO t VALUES(%1, %2, %3)").arg(id).arg(v).arg(pad);
                into.insert(id, QStringLiteral("%1:%2").arg(v).arg(length));
            } else {
                const qint64 id = into.keys().at(int(m_rng.bounded(into.size())));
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

    void appWrites()
    {
        if (!ensureApp())
            return;
        State next = m_expected;
        const QString answer = ask(writes(next));
        if (answer == u"ok") {
            if (m_gone)
                fail(QStringLiteral("a write was reported saved after the file was found gone"));
            m_expected = next;
            // Looked at again as it committed.
            m_sinceLook << next;
        } else if (!answer.startsWith(u"failed")) {
            fail(QStringLiteral("the write answered \"%1\"").arg(answer));
        }
    }

    void otherWrites()
    {
        State next = m_expected;
        sqlite3* db = nullptr;
        bool done
            = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        if (done) {
            sqlite3_busy_timeout(db, 10'000);
            done = sqlite3_exec(db, ("BEGIN IMMEDIATE; " + writes(next) + " COMMIT;").toUtf8().constData(), nullptr,
                                nullptr, nullptr)
                == SQLITE_OK;
        }
        sqlite3_close(db);
        if (done) {
            m_expected = next;
            m_sinceLook << next;
        }
    }

    void checkpoint()
    {
        if (!ensureApp())
            return;
        const QString answer = ask(QStringLiteral("checkpoint"));
        if (answer != u"ok" && !m_gone && !answer.contains(u"changed"))
            fail(QStringLiteral("a checkpoint of a file of its own failed: %1").arg(answer));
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
        copy.sideFiles = m_rng.bounded(3) == 0;
        QString command = QStringLiteral("cp %1 %2").arg(quoted(m_path), quoted(copy.file));
        if (copy.sideFiles) {
            for (const char* side : { "-wal", "-shm" })
                command += QStringLiteral(" && { cp %1%3 %2%3 2>/dev/null || true; }")
                               .arg(quoted(m_path), quoted(copy.file), QLatin1String(side));
        }
        if (!shell(command))
            return;
        // What the copy holds is read from copies of it, with and without its side files: reading creates files.
        const QString scratch = QDir(m_options.folder).filePath(QStringLiteral("copies/scratch.db"));
        QString why;
        const auto stateOf = [&](bool withSides) -> std::optional<State> {
            for (const char* side : { "", "-wal", "-shm" })
                QFile::remove(scratch + QLatin1String(side));
            QFile::copy(copy.file, scratch);
            if (withSides) {
                QFile::copy(copy.file + QStringLiteral("-wal"), scratch + QStringLiteral("-wal"));
                QFile::copy(copy.file + QStringLiteral("-shm"), scratch + QStringLiteral("-shm"));
            }
            return readState(scratch, true, why);
        };
        const std::optional<State> alone = stateOf(false);
        const std::optional<State> whole = copy.sideFiles ? stateOf(true) : alone;
        // A copy taken while a checkpoint wrote is torn: no one would put it back.
        if (!alone || !whole)
            return;
        copy.fileAlone = *alone;
        copy.state = *whole;
        m_copies << copy;
    }

    void crashAndStart()
    {
        if (m_app)
            crashApp();
        m_plainStop = !m_replaced;
        startApp();
        m_replaced = false;
    }

    void quitAndStart()
    {
        if (m_app) {
            stopReader();
            quitApp();
        }
        m_plainStop = !m_replaced;
        startApp();
        m_replaced = false;
    }

    void sameBytes()
    {
        const QString copy = m_path + QStringLiteral(".same");
        if (!shell(QStringLiteral("cp -p %1 %2").arg(quoted(m_path), quoted(copy))))
            return;
        const bool same = digestOf(copy) == digestOf(m_path);
        std::optional<State> state;
        if (!same) {
            QString why;
            state = readState(copy, true, why);
            if (!state)
                return;
        }
        const bool rename = m_rng.bounded(2) == 0;
        shell(rename ? QStringLiteral("mv %1 %2").arg(quoted(copy), quoted(m_path))
                     : QStringLiteral("cp %1 %2 && rm %1").arg(quoted(copy), quoted(m_path)));
        if (same) {
            settle(false);
        } else {
            putInPlace(*state);
        }
    }

    void putOlderCopy()
    {
        const Copy& copy = m_copies.at(int(m_rng.bounded(m_copies.size())));
        stopReader();
        const bool same = digestOf(copy.file) == digestOf(m_path);
        const bool rename = m_rng.bounded(2) == 0;
        shell(rename ? QStringLiteral("cp %1 %2.tmp && mv %2.tmp %2").arg(quoted(copy.file), quoted(m_path))
                     : QStringLiteral("cp %1 %2").arg(quoted(copy.file), quoted(m_path)));
        if (same)
            settle(false);
        else
            putInPlace(copy.fileAlone);
    }

    void putAnotherDatabase()
    {
        stopReader();
        const QString other = QDir(m_options.folder).filePath(QStringLiteral("copies/other.db"));
        QFile::remove(other);
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(other).constData(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER, pad BLOB); CREATE INDEX tv ON t(v); "
                     "INSERT INTO t VALUES(1, 7, CAST(printf('%.*c', 50, char(65 + 7 % 26)) AS BLOB)); "
                     "PRAGMA journal_mode=WAL;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        const bool same = digestOf(other) == digestOf(m_path);
        shell(QStringLiteral("cp %1 %2").arg(quoted(other), quoted(m_path)));
        if (same)
            settle(false);
        else
            putInPlace(State { { 1, QStringLiteral("7:50") } });
    }

    // Another file is in place: it is told, writes fail from then on, and it stays as it was put until the
    // application ends.
    void putInPlace(const State& state)
    {
        // The log goes aside, with the transactions up to the application's last look or a few more: a later start
        // gives it back when the file it was written for comes back.
        m_kept << m_sinceLook;
        m_replaced = true;
        m_putInPlace = digestOf(m_path);
        m_expected = state;
        if (!m_app)
            return;
        if (m_rng.bounded(4) == 0) {
            // A crash before the application could tell.
            crashAndStart();
            return;
        }
        if (!settle(true))
            return;
        State ignored = m_expected;
        if (ask(writes(ignored)) == u"ok")
            fail(QStringLiteral("a write was reported saved into a file found replaced"));
    }

    void moveAwayAndBack()
    {
        const QString moved = QDir(m_options.folder).filePath(QStringLiteral("moved.db"));
        const int mapsBefore = keptMaps();
        const QList<State> sinceLook = m_sinceLook;
        if (!shell(QStringLiteral("mv %1 %2").arg(quoted(m_path), quoted(moved))))
            return;
        if (!settle(true))
            return;
        // Told deleted rather than moved (the file it holds is not the one that moved, as after the same bytes were
        // put back): the log went aside with its map, and a later start gives back what it may prove.
        if (keptMaps() > mapsBefore)
            m_kept << sinceLook;
        // A reader that holds a snapshot keeps part of the log out of the moved file until it lets go.
        stopReader();
        if (ask(QStringLiteral("settle")) != u"gone")
            return (void)fail(QStringLiteral("the moved file was taken back"));
        const bool crash = m_rng.bounded(2) == 0;
        if (crash)
            crashApp();
        else
            quitApp();
        shell(QStringLiteral("mv %1 %2").arg(quoted(moved), quoted(m_path)));
        // Every commit made before the move is in the file, back in its place.
        m_plainStop = false;
        startApp();
    }

    void deleteAndPutBack()
    {
        stopReader();
        const State before = m_expected;
        m_kept << m_sinceLook;
        QFile::remove(m_path);
        if (!settle(true))
            return;
        quitApp();
        const Copy& copy = m_copies.at(int(m_rng.bounded(m_copies.size())));
        QFile::copy(copy.file, m_path);
        m_expected = copy.fileAlone;
        m_plainStop = false;
        // The copy as it is, or, when it is the very file the log was set aside from, with that log read in.
        startApp({ before });
        m_replaced = false;
    }

    void restoreAfterCrash()
    {
        // The log of the crash goes aside at the start: a later start gives it back to the file it was written for.
        if (m_app) {
            m_kept << m_sinceLook;
            crashApp();
        }
        const Copy& copy = m_copies.at(int(m_rng.bounded(m_copies.size())));
        const State beforeCrash = m_expected;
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
        m_plainStop = false;
        startApp({ copy.state, copy.fileAlone });
        m_replaced = false;
    }

    // ---- Checks -------------------------------------------------------------------------------------------------

    // Looks until the application told what changed; `gone` is what it must have told.
    bool settle(bool gone)
    {
        if (!m_app)
            return true;
        const QString answer = ask(QStringLiteral("settle"));
        if (answer != (gone ? u"gone" : u"ok"))
            return fail(QStringLiteral("after %1 the application told \"%2\"").arg(m_acts.last(), answer));
        m_gone = gone;
        return true;
    }

    bool ensureApp()
    {
        if (m_app)
            return true;
        m_plainStop = !m_replaced;
        const bool started = startApp();
        m_replaced = false;
        return started;
    }

    int keptFiles() const
    {
        return int(QDir(m_options.folder).entryList({ QStringLiteral("*.orphaned") }, QDir::Files).size());
    }

    int keptMaps() const
    {
        return int(QDir(m_options.folder).entryList({ QStringLiteral("*-map.*.orphaned") }, QDir::Files).size());
    }

    void checkPutInPlace()
    {
        if (m_putInPlace && digestOf(m_path) != *m_putInPlace)
            fail(QStringLiteral("the file put in place was written by the application"));
    }

    void checkNow()
    {
        if (m_putInPlace)
            checkPutInPlace();
        if (!m_broken.isEmpty() || m_gone || !m_app)
            return;
        QString why;
        const std::optional<State> now = readState(m_path, false, why);
        if (now != m_expected)
            fail(QStringLiteral("another program reads %1 (%2), expected %3")
                     .arg(describe(now), why, describe(m_expected)));
    }

    bool fail(const QString& what)
    {
        if (m_broken.isEmpty())
            m_broken = QStringLiteral("step %1 (%2): %3").arg(m_acts.size()).arg(m_acts.value(m_acts.size() - 1), what);
        return false;
    }

    mutable QRandomGenerator m_rng;
    GuardActs::Options m_options;
    QString m_path;
    std::unique_ptr<QProcess> m_app;
    std::unique_ptr<QProcess> m_reader;
    State m_expected;
    mutable qint64 m_nextId = 1;
    bool m_filled = false;
    // The application told the file gone; writes must fail.
    bool m_gone = false;
    // Another file was put in place since the application started.
    bool m_replaced = false;
    // The last stop was a crash or quit with nothing replaced since the start before it.
    bool m_plainStop = true;
    // The digest of the file put in place, which the application must leave as it is.
    std::optional<QByteArray> m_putInPlace;
    QList<Copy> m_copies;
    // The states since the application last looked at the file, and those a log set aside may give back.
    QList<State> m_sinceLook;
    QList<State> m_kept;
    QStringList m_acts;
    QString m_broken;
};
} // namespace

GuardActs::Result GuardActs::run(quint64 seed, const Options& options)
{
    return Sequence(seed, options).run();
}
