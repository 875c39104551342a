#pragma once

#include <QString>

#include <functional>
#include <optional>

// The tray's work console buttons: each brings the main window to the front on an area ("jex", "gtm", "cx", "ops",
// "inbox", "dev"), with the area's console module chosen where it has one. The GUI thread only.
class WorkConsoleShortcuts final
{
public:
    WorkConsoleShortcuts() = delete;

    // The preference key and value that choose the area's console module; none for inbox and dev.
    static std::optional<std::pair<QString, QString>> moduleChoice(const QString& area);
    // Writes the module choice and "qorv.selectedNav", runs `openMainWindow` (which opens or raises and activates
    // the window), then posts "qorv.openWorkConsole" with the area, so an open window switches to it.
    static void open(const QString& area, const std::function<void()>& openMainWindow);
};
