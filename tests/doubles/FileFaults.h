#pragma once

#include <string>

// A file layer under one database's files in this process, as SQLite's own crash and I/O-error tests have one: armed,
// it fails the nth matching call with a full disk (ENOSPC) or an I/O error (EIO), or kills the process (SIGKILL) at
// that call, before the call reaches the file; or stops the process there (SIGSTOP) until it is continued, and lets
// the call through then. It sits under SQLite's writes, syncs and truncations of the database,
// its log and its index, and under the application's own writes of the map and whatever it writes the map through:
// the program that links it defines the libc entry points they call (write, pwrite64, fsync, fdatasync, ftruncate64,
// fallocate, rename and their kin), which are found before libc's, and forwards each to the next definition.
//
// A call is told by the name of the file it acts on (for a rename, the name it renames): "wal", "shm" and "map" are
// the names that begin with the database's name followed by "-wal", "-shm" or "-map"; every other name that begins
// with the database's name ("-held", a copy kept aside) is "db". Calls on other files are never faulted.
namespace FileFaults {
// The database whose files are watched; arms from the environment variable PAVONET_FAULT when it is set, so that the
// open itself can be faulted. An error text when PAVONET_FAULT is not a fault, else empty.
std::string watch(const std::string& databasePath);
// "<file> <operation> <n> <effect>": file is db, wal, shm, map or any; operation write, sync, truncate, rename or any;
// n the nth matching call from now (1 = the next), or "n+" for that call and every matching one after it (a disk that
// stays full); effect enospc, eio, kill or stop. "off" disarms. Replaces what was armed before. An error text for words
// that are not a fault, else empty.
std::string arm(const std::string& words);
} // namespace FileFaults
