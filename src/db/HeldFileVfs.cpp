#include "db/HeldFileVfs.h"

#include "db/DatabaseGuard.h"

#include <sqlite3.h>

#include <mutex>

namespace {
sqlite3_vfs* base()
{
    static sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
    return vfs;
}

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    if (name && (flags & SQLITE_OPEN_MAIN_DB)) {
        if (const std::optional<const char*> instead = DatabaseGuard::openInstead(name)) {
            if (**instead == '\0') {
                // No pMethods: SQLite does not close a file whose open failed.
                file->pMethods = nullptr;
                return SQLITE_CANTOPEN;
            }
            return base()->xOpen(base(), *instead, file, flags, outFlags);
        }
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

const char* HeldFileVfs::name()
{
    static std::once_flag registered;
    static sqlite3_vfs vfs {};
    std::call_once(registered, [] {
        // Version 2: the system-call overrides of version 3 are the default layer's own business.
        vfs.iVersion = 2;
        vfs.szOsFile = base()->szOsFile;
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
