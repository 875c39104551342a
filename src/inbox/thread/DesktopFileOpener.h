#pragma once

#include "inbox/thread/FileOpener.h"

// Opens files that pass the checks with the desktop's default application (xdg-open and its kin).
class DesktopFileOpener final : public FileOpener
{
protected:
    void launch(const QString& path) override;
};
