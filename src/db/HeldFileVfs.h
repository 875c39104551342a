#pragma once

// SQLite's default file layer with one change: a connection of this process that opens a database file which another
// connection of this process already holds opens that very file, never another one put at its path since
// (DatabaseGuard::openInstead). Within a process SQLite shares its locks on a file per inode; a connection on
// another inode at the same path would map the same log index and write beside the others without them, and closing
// it would drop the locks they hold.
class HeldFileVfs final
{
public:
    HeldFileVfs() = delete;

    // The name to open connections with; registers the layer on first use.
    static const char* name();
};
