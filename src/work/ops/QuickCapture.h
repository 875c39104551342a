#pragma once

#include "base/Result.h"

#include <QObject>
#include <QRect>
#include <QString>

class GlobalHotKeys;
class LocalDB;

// Jotting down a task or a note from any application: Ctrl+Alt+N (through the hot keys dictation shares, told
// apart by id) or the tray's bolt button toggles the capture panel; its text is stored as an open "ops" work item
// without a context. This object holds the panel's open state and the save; the panel widget follows it. One per
// application run, on the GUI thread.
class QuickCapture final : public QObject
{
    Q_OBJECT

public:
    static constexpr int hotKeyId = 1;
    static constexpr int panelWidth = 460;
    static constexpr int panelHeight = 120;

    explicit QuickCapture(GlobalHotKeys& hotKeys, QObject* parent = nullptr);

    // Start-up: keeps the connection for saves (replacing an earlier one) and takes the hot key unless it is taken
    // already. A key another application holds is only logged; the next call tries again.
    void attach(LocalDB* db);
    bool hotKeyRegistered() const;

    bool isOpen() const { return m_open; }
    // Opens a fresh panel, or closes the open one.
    void toggle();
    void close();
    // Return in the panel: the trimmed text is stored as an open "ops" item of `kind` ("task" or "note") and the
    // panel closes; blank text only closes it. Text that could not be stored keeps the panel open with the failure.
    Result<void> save(const QString& text, const QString& kind);

    // The panel's top-left corner: centred across the screen's available area, its lower edge at 62 % of the area's
    // height counted from the bottom.
    static QPoint panelOrigin(const QRect& available, const QSize& panel);

signals:
    void openChanged(bool open);

private:
    void setOpen(bool open);

    GlobalHotKeys& m_hotKeys;
    LocalDB* m_db = nullptr;
    bool m_open = false;
};
