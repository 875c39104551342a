#pragma once

#include <QString>

// The application's own folders and files hold every message and secret-adjacent state, so they are readable by
// this user alone: folders we create are 0700, files we create are 0600. A folder or file that already exists keeps
// its mode, except where a caller restricts one of our own files on purpose. The engines run as the same user, so
// nothing they need changes.
class PrivateFiles final
{
public:
    PrivateFiles() = delete;

    // Creates the folder and its missing parents, each new one 0700; folders that exist are left as they are.
    // False when the folder does not exist afterwards.
    static bool makeFolder(const QString& path);
    // Creates an empty file 0600 when none exists yet (never through an existing name), so that a writer that opens
    // it later, or replaces it keeping its mode, starts private. False when it could not be created.
    static bool createFile(const QString& path);
    // Makes an existing file 0600; a missing one is no failure.
    static bool restrictFile(const QString& path);
};
