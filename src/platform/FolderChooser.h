#pragma once

#include <QString>

#include <optional>

// Asks the user for one folder. Blocks the GUI thread while the question is up (a modal dialog); none when the user
// cancels.
class FolderChooser
{
public:
    virtual ~FolderChooser() = default;
    // `startFolder` is where the question opens; a folder that does not exist is passed on as it is.
    virtual std::optional<QString> chooseFolder(const QString& startFolder) = 0;
};
