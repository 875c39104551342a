#pragma once

#include <QString>

#include <optional>

// Opens a received media file in the user's default application for its type, never running it. Files come from
// other people, and the desktop's opener would run an executable, a script or a launcher (.desktop) entry, so such
// files are refused: by the type their content shows and by their name, or because they carry an executable bit.
// Only files inside the application's data folder are opened at all. GUI thread; open() returns at once.
class FileOpener
{
public:
    virtual ~FileOpener() = default;

    // Why the file must not be handed to the desktop, or nothing when it may be opened.
    static std::optional<QString> refusal(const QString& path);

    // Hands the file to the desktop unless it is refused; returns the refusal.
    [[nodiscard]] std::optional<QString> open(const QString& path);

protected:
    // Hands a file that passed the checks to the desktop; `path` is the checked file itself (links resolved).
    virtual void launch(const QString& path) = 0;

private:
    struct Checked
    {
        std::optional<QString> refusal;
        QString path;
    };
    static Checked check(const QString& path);
};
