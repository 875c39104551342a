// Built without the precompiled header and without large-file renaming: each entry point below is defined under the
// very name libc exports, so that the 64-bit ones (pwrite64, ftruncate64) are not declared twice.
#undef _FILE_OFFSET_BITS

#include "doubles/FileFaults.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
enum class Kind { Db, Wal, Shm, Map, Other };
enum class Operation { Write, Sync, Truncate, Rename };
enum class Effect { None, Enospc, Eio, Kill, Stop };

struct Armed
{
    // None matches any.
    std::optional<Kind> file;
    std::optional<Operation> operation;
    // Matching calls to let through before the one that fails.
    long skip = 0;
    bool onward = false;
    Effect effect = Effect::None;
};

// Function-local: the entry points may be called before main, by other programs' static initialisers.
struct Layer
{
    std::mutex mutex;
    std::optional<Armed> armed;
    // The database's folder (its real path) and name.
    std::string folder;
    std::string name;
};

Layer& layer()
{
    static Layer instance;
    return instance;
}

// Read without the lock on every call, so that a layer that is not armed costs one load.
std::atomic<bool> anyArmed { false };

std::string realFolder(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, std::max<size_t>(slash, 1));
    char real[PATH_MAX];
    return ::realpath(folder.c_str(), real) ? std::string(real) : folder;
}

std::string baseName(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Kind kindOfPath(const std::string& path)
{
    Layer& l = layer();
    const std::string name = baseName(path);
    if (l.name.empty() || name.compare(0, l.name.size(), l.name) != 0 || realFolder(path) != l.folder)
        return Kind::Other;
    const std::string rest = name.substr(l.name.size());
    if (rest.compare(0, 4, "-wal") == 0)
        return Kind::Wal;
    if (rest.compare(0, 4, "-shm") == 0)
        return Kind::Shm;
    if (rest.compare(0, 4, "-map") == 0)
        return Kind::Map;
    return Kind::Db;
}

Kind kindOfDescriptor(int fd)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return Kind::Other;
    std::string path(target, size_t(length));
    // A name removed since the descriptor was opened (the file replaced, its log set aside) still tells what it was.
    static const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path.empty() || path[0] != '/' ? Kind::Other : kindOfPath(path);
}

// What to do with a call on a file of that kind, counting it when it matches.
Effect decide(Operation operation, Kind kind)
{
    if (kind == Kind::Other)
        return Effect::None;
    Layer& l = layer();
    const std::lock_guard<std::mutex> locked(l.mutex);
    if (!l.armed || (l.armed->file && *l.armed->file != kind)
        || (l.armed->operation && *l.armed->operation != operation))
        return Effect::None;
    if (l.armed->skip > 0) {
        --l.armed->skip;
        return Effect::None;
    }
    const Effect effect = l.armed->effect;
    if (!l.armed->onward) {
        l.armed.reset();
        anyArmed.store(false);
    }
    return effect;
}

// A stop holds the whole process there until it is continued (SIGCONT), for another process to act meanwhile; the
// call then goes on as if nothing was armed.
Effect stopped(Effect effect)
{
    if (effect != Effect::Stop)
        return effect;
    ::kill(::getpid(), SIGSTOP);
    return Effect::None;
}

Effect onDescriptor(Operation operation, int fd)
{
    if (!anyArmed.load())
        return Effect::None;
    const int saved = errno;
    const Effect effect = stopped(decide(operation, kindOfDescriptor(fd)));
    errno = saved;
    return effect;
}

Effect onPaths(const char* from, const char* to)
{
    if (!anyArmed.load())
        return Effect::None;
    const int saved = errno;
    const auto absolute = [](const char* path) -> std::string {
        if (path[0] == '/')
            return path;
        char cwd[PATH_MAX];
        return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + '/' + path : std::string(path);
    };
    Kind kind = kindOfPath(absolute(from));
    if (kind == Kind::Other)
        kind = kindOfPath(absolute(to));
    const Effect effect = stopped(decide(Operation::Rename, kind));
    errno = saved;
    return effect;
}

// The error number the faulted call fails with; kills the process for a kill.
int failure(Effect effect)
{
    if (effect == Effect::Kill) {
        ::kill(::getpid(), SIGKILL);
        for (;;)
            ::pause();
    }
    return effect == Effect::Enospc ? ENOSPC : EIO;
}

// The answer of a call that fails through errno.
int failed(Effect effect)
{
    errno = failure(effect);
    return -1;
}

template<typename Function> Function next(const char* symbol)
{
    void* found = ::dlsym(RTLD_NEXT, symbol);
    if (!found) {
        // Nothing to forward to: the program cannot go on writing files.
        static const char message[] = "FileFaults: a libc entry point is missing\n";
        (void)::syscall(SYS_write, 2, message, sizeof message - 1);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

std::optional<Armed> parse(const std::string& words, std::string& error)
{
    std::istringstream in(words);
    std::string file, operation, count, effect, extra;
    in >> file >> operation >> count >> effect >> extra;
    Armed armed;
    if (file == "db")
        armed.file = Kind::Db;
    else if (file == "wal")
        armed.file = Kind::Wal;
    else if (file == "shm")
        armed.file = Kind::Shm;
    else if (file == "map")
        armed.file = Kind::Map;
    else if (file != "any")
        error = "the file is not db, wal, shm, map or any: " + file;
    if (operation == "write")
        armed.operation = Operation::Write;
    else if (operation == "sync")
        armed.operation = Operation::Sync;
    else if (operation == "truncate")
        armed.operation = Operation::Truncate;
    else if (operation == "rename")
        armed.operation = Operation::Rename;
    else if (operation != "any" && error.empty())
        error = "the operation is not write, sync, truncate, rename or any: " + operation;
    armed.onward = !count.empty() && count.back() == '+';
    if (armed.onward)
        count.pop_back();
    char* end = nullptr;
    const long n = count.empty() ? 0 : std::strtol(count.c_str(), &end, 10);
    if ((n < 1 || *end != '\0') && error.empty())
        error = "the count is not a number from 1: " + count;
    armed.skip = n - 1;
    if (effect == "enospc")
        armed.effect = Effect::Enospc;
    else if (effect == "eio")
        armed.effect = Effect::Eio;
    else if (effect == "kill")
        armed.effect = Effect::Kill;
    else if (effect == "stop")
        armed.effect = Effect::Stop;
    else if (error.empty())
        error = "the effect is not enospc, eio, kill or stop: " + effect;
    if (!extra.empty() && error.empty())
        error = "more than four words";
    if (!error.empty())
        return std::nullopt;
    return armed;
}
} // namespace

std::string FileFaults::watch(const std::string& databasePath)
{
    {
        Layer& l = layer();
        const std::lock_guard<std::mutex> locked(l.mutex);
        l.folder = realFolder(databasePath);
        l.name = baseName(databasePath);
    }
    const char* fromStart = std::getenv("PAVONET_FAULT");
    return fromStart ? arm(fromStart) : std::string();
}

std::string FileFaults::arm(const std::string& words)
{
    std::string error;
    std::optional<Armed> armed;
    if (words != "off" && !(armed = parse(words, error)))
        return error;
    Layer& l = layer();
    const std::lock_guard<std::mutex> locked(l.mutex);
    l.armed = armed;
    anyArmed.store(armed.has_value());
    return {};
}

// The entry points. Each one the faults reach is told first, then forwarded.

extern "C" {

ssize_t write(int fd, const void* buffer, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (const Effect effect = onDescriptor(Operation::Write, fd); effect != Effect::None)
        return failed(effect);
    return real(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (const Effect effect = onDescriptor(Operation::Write, fd); effect != Effect::None)
        return failed(effect);
    return real(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (const Effect effect = onDescriptor(Operation::Write, fd); effect != Effect::None)
        return failed(effect);
    return real(fd, buffer, size, offset);
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    static const auto real = next<int (*)(int, int, off_t, off_t)>("fallocate");
    if (const Effect effect = onDescriptor(Operation::Write, fd); effect != Effect::None)
        return failed(effect);
    return real(fd, mode, offset, length);
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length)
{
    static const auto real = next<int (*)(int, int, off64_t, off64_t)>("fallocate64");
    if (const Effect effect = onDescriptor(Operation::Write, fd); effect != Effect::None)
        return failed(effect);
    return real(fd, mode, offset, length);
}

// These two answer with the error number rather than through errno.
int posix_fallocate(int fd, off_t offset, off_t length)
{
    static const auto real = next<int (*)(int, off_t, off_t)>("posix_fallocate");
    if (const Effect effect = onDescriptor(Operation::Write, fd); effect != Effect::None)
        return failure(effect);
    return real(fd, offset, length);
}

int posix_fallocate64(int fd, off64_t offset, off64_t length)
{
    static const auto real = next<int (*)(int, off64_t, off64_t)>("posix_fallocate64");
    if (const Effect effect = onDescriptor(Operation::Write, fd); effect != Effect::None)
        return failure(effect);
    return real(fd, offset, length);
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    if (const Effect effect = onDescriptor(Operation::Sync, fd); effect != Effect::None)
        return failed(effect);
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    if (const Effect effect = onDescriptor(Operation::Sync, fd); effect != Effect::None)
        return failed(effect);
    return real(fd);
}

int ftruncate(int fd, off_t length) noexcept
{
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    if (const Effect effect = onDescriptor(Operation::Truncate, fd); effect != Effect::None)
        return failed(effect);
    return real(fd, length);
}

int ftruncate64(int fd, off64_t length) noexcept
{
    static const auto real = next<int (*)(int, off64_t)>("ftruncate64");
    if (const Effect effect = onDescriptor(Operation::Truncate, fd); effect != Effect::None)
        return failed(effect);
    return real(fd, length);
}

int rename(const char* from, const char* to) noexcept
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    if (const Effect effect = onPaths(from, to); effect != Effect::None)
        return failed(effect);
    return real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept
{
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    // Folders by descriptor are AT_FDCWD wherever a rename of these files is made.
    if (const Effect effect = onPaths(from, to); effect != Effect::None)
        return failed(effect);
    return real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (const Effect effect = onPaths(from, to); effect != Effect::None)
        return failed(effect);
    return real(fromFolder, from, toFolder, to, flags);
}
}
