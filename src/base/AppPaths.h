#pragma once

#include <QString>

#include <optional>

// Where the application keeps its files: the XDG data folder plus "Pavonet", shared with the engines.
class AppPaths final
{
public:
    AppPaths() = delete;

    // The folder, created owner-only with its parents when missing; a failure to create it is logged once per call.
    static QString dataFolder();
    static QString dataFile(const QString& name);
    // Makes the preferences file (the native QSettings file of this organisation and application) owner-only before
    // anything is stored in it: created empty 0600 when missing, so later saves, which replace it keeping its mode,
    // stay private; restricted when it exists. Call once the application's names are set.
    static void makeSettingsPrivate();

    // The file a path from outside names, with "." and ".." steps and symbolic links resolved, when that file lies
    // inside the data folder; nothing for an empty or relative path, one with control characters, one that leads
    // out (through ".." or a link) or one through a link that points nowhere. The file itself need not exist yet.
    static std::optional<QString> insideDataFolder(const QString& path);
    // The path with a leading "~" or "~/" turned into the home folder; anything else as it stands.
    static QString expandHome(const QString& path);
};
