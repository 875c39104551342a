#include "db/HeldFileVfs.h"

#include "db/DatabaseGuard.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {
sqlite3_vfs* base()
{
    static sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
    return vfs;
}

// A database file or its log, as this layer opened it: the default layer's file behind it; for a log, the database it
// is the log of.
struct LayerFile
{
    sqlite3_file file;
    sqlite3_file* real;
    // The database's path as SQLite names it ("<path>-wal" without the suffix), for a log; kept for the file's life.
    char* database;
    // For a database file: the index's locks (a bit each) whose release by SQLite itself is not passed on (keepLock).
    int keptLocks;
};

sqlite3_file* realOf(sqlite3_file* file)
{
    return reinterpret_cast<LayerFile*>(file)->real;
}

int layerClose(sqlite3_file* file)
{
    auto* log = reinterpret_cast<LayerFile*>(file);
    const int code = log->real->pMethods ? log->real->pMethods->xClose(log->real) : SQLITE_OK;
    sqlite3_free(log->database);
    log->database = nullptr;
    return code;
}

int layerRead(sqlite3_file* file, void* into, int amount, sqlite3_int64 offset)
{
    return realOf(file)->pMethods->xRead(realOf(file), into, amount, offset);
}

int layerWrite(sqlite3_file* file, const void* bytes, int amount, sqlite3_int64 offset)
{
    // SQLite writes a round's header whole, at the start of the log, before any frame of the round.
    if (const auto* log = reinterpret_cast<LayerFile*>(file); log->database && offset == 0 && amount == 32) {
        const QString database = QString::fromUtf8(log->database);
        const QByteArray header(static_cast<const char*>(bytes), amount);
        if (!DatabaseGuard::noteRound(database, header))
            return SQLITE_IOERR_WRITE;
        const int code = realOf(file)->pMethods->xWrite(realOf(file), bytes, amount, offset);
        if (code != SQLITE_OK)
            DatabaseGuard::roundNotBegun(database, header);
        return code;
    }
    return realOf(file)->pMethods->xWrite(realOf(file), bytes, amount, offset);
}

int layerTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    return realOf(file)->pMethods->xTruncate(realOf(file), size);
}

int layerSync(sqlite3_file* file, int flags)
{
    return realOf(file)->pMethods->xSync(realOf(file), flags);
}

int layerFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return realOf(file)->pMethods->xFileSize(realOf(file), size);
}

int layerLock(sqlite3_file* file, int lock)
{
    return realOf(file)->pMethods->xLock(realOf(file), lock);
}

int layerUnlock(sqlite3_file* file, int lock)
{
    return realOf(file)->pMethods->xUnlock(realOf(file), lock);
}

int layerCheckReservedLock(sqlite3_file* file, int* out)
{
    return realOf(file)->pMethods->xCheckReservedLock(realOf(file), out);
}

int layerFileControl(sqlite3_file* file, int op, void* arg)
{
    return realOf(file)->pMethods->xFileControl(realOf(file), op, arg);
}

int layerSectorSize(sqlite3_file* file)
{
    return realOf(file)->pMethods->xSectorSize(realOf(file));
}

int layerDeviceCharacteristics(sqlite3_file* file)
{
    return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
}

int layerShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    return realOf(file)->pMethods->xShmMap(realOf(file), region, size, extend, out);
}

int layerShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    // A checkpoint or a write run on the connection that holds a lock for the guard would let go of it as it ends, and
    // another program could take it before the guard does again.
    if (n == 1 && flags == (SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE) && offset >= 0 && offset < 8
        && (__atomic_load_n(&reinterpret_cast<LayerFile*>(file)->keptLocks, __ATOMIC_ACQUIRE) & (1 << offset)))
        return SQLITE_OK;
    return realOf(file)->pMethods->xShmLock(realOf(file), offset, n, flags);
}

void layerShmBarrier(sqlite3_file* file)
{
    realOf(file)->pMethods->xShmBarrier(realOf(file));
}

int layerShmUnmap(sqlite3_file* file, int deleteFlag)
{
    return realOf(file)->pMethods->xShmUnmap(realOf(file), deleteFlag);
}

int layerFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    return realOf(file)->pMethods->xFetch(realOf(file), offset, amount, out);
}

int layerUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer)
{
    return realOf(file)->pMethods->xUnfetch(realOf(file), offset, pointer);
}

const sqlite3_io_methods* layerMethods(int version)
{
    static sqlite3_io_methods methods[4] {};
    static std::once_flag made;
    std::call_once(made, [] {
        for (int v = 1; v <= 3; ++v) {
            sqlite3_io_methods& m = methods[v];
            m.iVersion = v;
            m.xClose = layerClose;
            m.xRead = layerRead;
            m.xWrite = layerWrite;
            m.xTruncate = layerTruncate;
            m.xSync = layerSync;
            m.xFileSize = layerFileSize;
            m.xLock = layerLock;
            m.xUnlock = layerUnlock;
            m.xCheckReservedLock = layerCheckReservedLock;
            m.xFileControl = layerFileControl;
            m.xSectorSize = layerSectorSize;
            m.xDeviceCharacteristics = layerDeviceCharacteristics;
            if (v >= 2) {
                m.xShmMap = layerShmMap;
                m.xShmLock = layerShmLock;
                m.xShmBarrier = layerShmBarrier;
                m.xShmUnmap = layerShmUnmap;
            }
            if (v >= 3) {
                m.xFetch = layerFetch;
                m.xUnfetch = layerUnfetch;
            }
        }
    });
    return &methods[std::clamp(version, 1, 3)];
}

// Opens `name` behind the layer's own file.
int openLayerFile(const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* shim = reinterpret_cast<LayerFile*>(file);
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    shim->database = nullptr;
    shim->keptLocks = 0;
    file->pMethods = nullptr;
    const int code = base()->xOpen(base(), name, shim->real, flags, outFlags);
    if (code == SQLITE_OK)
        file->pMethods = layerMethods(shim->real->pMethods->iVersion);
    // SQLite closes a file whose open failed only when it has methods; the default layer's own has none then.
    return code;
}

int openLog(sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* log = reinterpret_cast<LayerFile*>(file);
    log->real = reinterpret_cast<sqlite3_file*>(log + 1);
    log->database = nullptr;
    log->keptLocks = 0;
    file->pMethods = nullptr;
    const int code = base()->xOpen(base(), name, log->real, flags, outFlags);
    if (code != SQLITE_OK) {
        // SQLite closes a file whose open failed only when it has methods; the default layer's own has none then.
        return code;
    }
    const qsizetype length = qsizetype(std::strlen(name));
    const qsizetype suffix = qsizetype(std::strlen("-wal"));
    log->database = static_cast<char*>(sqlite3_malloc64(sqlite3_uint64(length + 1)));
    if (log->database) {
        std::memcpy(log->database, name, size_t(length > suffix ? length - suffix : length));
        log->database[length > suffix ? length - suffix : length] = '\0';
    }
    file->pMethods = layerMethods(log->real->pMethods->iVersion);
    return SQLITE_OK;
}

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    if (name && (flags & SQLITE_OPEN_WAL))
        return openLog(name, file, flags, outFlags);
    if (name && (flags & SQLITE_OPEN_MAIN_DB)) {
        if (const std::optional<const char*> instead = DatabaseGuard::openInstead(name)) {
            if (**instead == '\0') {
                // No pMethods: SQLite does not close a file whose open failed.
                file->pMethods = nullptr;
                return SQLITE_CANTOPEN;
            }
            return openLayerFile(*instead, file, flags, outFlags);
        }
        return openLayerFile(name, file, flags, outFlags);
    }
    return base()->xOpen(base(), name, file, flags, outFlags);
}

int remove(sqlite3_vfs*, const char* name, int syncDir)
{
    return base()->xDelete(base(), name, syncDir);
}

int access(sqlite3_vfs*, const char* name, int flags, int* result)
{
    return base()->xAccess(base(), name, flags, result);
}

int fullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return base()->xFullPathname(base(), name, size, out);
}

void* dlOpen(sqlite3_vfs*, const char* name)
{
    return base()->xDlOpen(base(), name);
}

void dlError(sqlite3_vfs*, int size, char* message)
{
    base()->xDlError(base(), size, message);
}

void (*dlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return base()->xDlSym(base(), handle, symbol);
}

void dlClose(sqlite3_vfs*, void* handle)
{
    base()->xDlClose(base(), handle);
}

int randomness(sqlite3_vfs*, int size, char* out)
{
    return base()->xRandomness(base(), size, out);
}

int sleep(sqlite3_vfs*, int microseconds)
{
    return base()->xSleep(base(), microseconds);
}

int currentTime(sqlite3_vfs*, double* now)
{
    return base()->xCurrentTime(base(), now);
}

int lastError(sqlite3_vfs*, int size, char* out)
{
    return base()->xGetLastError(base(), size, out);
}

int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* now)
{
    return base()->xCurrentTimeInt64(base(), now);
}
} // namespace

void HeldFileVfs::keepLock(sqlite3_file* databaseFile, int lock, bool keep)
{
    int* kept = &reinterpret_cast<LayerFile*>(databaseFile)->keptLocks;
    if (keep)
        __atomic_fetch_or(kept, 1 << lock, __ATOMIC_ACQ_REL);
    else
        __atomic_fetch_and(kept, ~(1 << lock), __ATOMIC_ACQ_REL);
}

const char* HeldFileVfs::name()
{
    static std::once_flag registered;
    static sqlite3_vfs vfs {};
    std::call_once(registered, [] {
        // Version 2: the system-call overrides of version 3 are the default layer's own business.
        vfs.iVersion = 2;
        vfs.szOsFile = int(sizeof(LayerFile)) + base()->szOsFile;
        vfs.mxPathname = base()->mxPathname;
        vfs.zName = "pavonet-held";
        vfs.xOpen = open;
        vfs.xDelete = remove;
        vfs.xAccess = access;
        vfs.xFullPathname = fullPathname;
        vfs.xDlOpen = dlOpen;
        vfs.xDlError = dlError;
        vfs.xDlSym = dlSym;
        vfs.xDlClose = dlClose;
        vfs.xRandomness = randomness;
        vfs.xSleep = sleep;
        vfs.xCurrentTime = currentTime;
        vfs.xGetLastError = lastError;
        vfs.xCurrentTimeInt64 = currentTimeInt64;
        sqlite3_vfs_register(&vfs, 0);
    });
    return "pavonet-held";
}
