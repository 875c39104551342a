#pragma once

#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalEmulator.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QPointer>

#include <memory>

class QTimer;
class TerminalFindBar;

// The widget that shows a LocalProcessTerminal and takes the user's input for it: cells with their colours and
// attributes (box-drawing and block characters drawn to join across cells), the cursor, the scroll-back with a scroll
// bar and the wheel (touchpads' small steps add up), selection (drag, double-click for a word, triple-click for a
// line) with copy and paste (Ctrl+Shift+C, Ctrl+Shift+V, Shift+Insert; the X11 primary selection on select and
// middle click), a context menu, a find bar (Ctrl+Shift+F), clearing the scroll-back (Ctrl+Shift+L), input-method
// text and Alt as meta. Every other key, Tab, Ctrl+K and Ctrl+N included, goes to the shell, but Ctrl+<digit>, which
// stays the application's; Ctrl+Tab and Ctrl+Shift+Tab take the keyboard focus out to the next and previous control,
// so the shell never traps it. The view takes the keyboard focus when it is shown, draws in the colours of the
// appearance it is shown in, offers Enter to restart a child that ended, and gives screen readers its text.
//
// Contract: GUI thread. Repaints are coalesced to at most about 60 a second and cover only the rows that changed, so
// a flood of output never holds up the window. The terminal's state (shell, screen, scroll-back, selection) lives in
// the terminal, so a new view of the same terminal, in another container, shows it as it was. A view that owns its
// terminal ends the shell when it is destroyed; one that only shows it leaves it running.
class TerminalView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Shows `terminal`, which someone else owns (a session); the view copes with it going away first.
    explicit TerminalView(LocalProcessTerminal* terminal, QWidget* parent = nullptr);
    // Shows and owns `terminal`.
    explicit TerminalView(std::unique_ptr<LocalProcessTerminal> terminal, QWidget* parent = nullptr);
    ~TerminalView() override;

    LocalProcessTerminal* terminal() const { return m_terminal; }
    // The font of every terminal: SFMono-Regular, else Menlo, else the system's fixed-width font, at 12.5 pt.
    static QFont terminalFont();
    // The inner margin every screen leaves around a terminal, in the terminal's background.
    static QMargins frameMargins() { return { 14, 10, 12, 10 }; }
    QSizeF cellSize() const { return m_cell; }
    // The top line shown, of the scroll-back and screen together.
    int topLine() const;
    bool followsOutput() const { return m_follow; }
    // While the keyboard, not a click, put the focus here. The view has its text up to its edges: the screen around
    // it draws the ring, round the pane.
    bool showsFocusRing() const { return m_focusRing; }

    void copySelection();
    void pasteClipboard();
    void selectAll();
    void clearScrollback();
    void openFindBar();
    // Moves the keyboard focus to the next (or previous) control of the window's Tab order outside the view.
    void focusOutside(bool next);
    // The screen's lines as shown (from topLine()), without blanks at their ends.
    QStringList visibleLines() const;

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // A frame was painted (tests and benchmarks wait for it).
    void framePainted();
    void focusRingChanged();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void setUp();
    void applyAppearance();
    // Offers what is selected as the X11 primary selection.
    void offerSelection();
    // Typed or pasted input went to the terminal.
    void inputSent();
    void scheduleFrame();
    void frame();
    void fitTerminal();
    void syncScrollBar();
    void scrollToBottom();
    void updateLines(int firstLine, int lastLine);
    TerminalPoint pointAt(const QPointF& position) const;
    bool reportsMouse(const QMouseEvent* event) const;
    void search(const QString& text, bool backwards);
    void showRange(const TerminalRange& range);
    void paintScreen(const QRect& clip);
    void paintLine(QPainter& painter, int lineIndex, qreal y, const QRect& clip);
    void setFocusRing(bool shown);

    std::unique_ptr<LocalProcessTerminal> m_owned;
    QPointer<LocalProcessTerminal> m_terminal;
    TerminalFindBar* m_findBar = nullptr;
    QTimer* m_frameTimer = nullptr;
    QElapsedTimer m_sinceFrame;
    qint64 m_paintNs = 0; // how long the last paint took
    bool m_echoDue = false; // input was sent and the screen has not changed since
    QElapsedTimer m_sinceInput;
    QFont m_fonts[4]; // regular, bold, italic, bold italic
    QSizeF m_cell;
    qreal m_ascent = 0;
    bool m_follow = true;
    bool m_syncing = false; // the scroll bar is being set to the terminal's lines
    bool m_focused = false;
    bool m_focusRing = false;
    // Selection by mouse.
    bool m_selecting = false;
    bool m_dragged = false;
    TerminalPoint m_anchor;
    TerminalEmulator::SelectionMode m_selectionMode = TerminalEmulator::SelectionMode::Character;
    QElapsedTimer m_sinceDoubleClick;
    QPointF m_doubleClickAt;
    int m_mouseButtonsReported = 0;
    qreal m_wheelLines = 0; // wheel steps that have not made a whole line yet
    TerminalLine m_lineBuffer;
};
