#pragma once

#include <QString>

// Where the application keeps its files: the XDG data folder plus "Pavonet", shared with the engines.
class AppPaths final
{
public:
    AppPaths() = delete;

    // The folder, created with its parents when missing; a failure to create it is logged once per call.
    static QString dataFolder();
    static QString dataFile(const QString& name);
};
