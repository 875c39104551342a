#pragma once

#include "terminal/TerminalScrollback.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// One cell of the screen or the scroll-back. Colours are 0xRRGGBB; a cell in the terminal's default colour says so
// with a flag, so the view draws it in whatever the defaults are.
struct TerminalCell
{
    enum Flag : quint16 {
        Bold = 1 << 0,
        Italic = 1 << 1,
        Underline = 1 << 2,
        DoubleUnderline = 1 << 3,
        Blink = 1 << 4,
        Reverse = 1 << 5,
        Strike = 1 << 6,
        DefaultFg = 1 << 7,
        DefaultBg = 1 << 8,
        // `ch` is an index into the line's clusters: a character with combining marks.
        Cluster = 1 << 9,
        // The right half of a wide character: draws nothing of its own.
        WideTail = 1 << 10,
        // Written while protection was on (DECSCA): a selective erase leaves it.
        Protected = 1 << 11,
    };

    char32_t ch = 0; // the character (0: empty), or a cluster index with Cluster
    quint32 fg = 0;
    quint32 bg = 0;
    quint16 flags = DefaultFg | DefaultBg;
    quint8 width = 1; // 2 for the left half of a wide character

    bool has(Flag flag) const { return flags & flag; }
};

// One line of cells. Blank cells at the end of a scroll-back line are not stored: `cells` may be shorter than the
// terminal is wide.
struct TerminalLine
{
    QList<TerminalCell> cells;
    QStringList clusters; // the texts of the Cluster cells

    // What one cell shows ("" for empty and for the tail of a wide character).
    QString text(int col) const;
};

// A place in the terminal: a line of the scroll-back followed by the screen (0 is the oldest line kept), a column.
struct TerminalPoint
{
    int line = 0;
    int col = 0;

    auto operator<=>(const TerminalPoint&) const = default;
};

// A stretch of text from `start` to `end` inclusive, in reading order.
struct TerminalRange
{
    TerminalPoint start;
    TerminalPoint end;

    bool contains(TerminalPoint point) const { return start <= point && point <= end; }
    bool operator==(const TerminalRange&) const = default;
};

// An xterm-compatible terminal screen over libvterm (TERM=xterm-256color): 256 and direct colours, the alternate
// screen, application cursor keys, bracketed paste, wide and combining characters, scroll regions, mouse reporting
// (SGR included) and title changes, with a scroll-back of the lines that leave the top of the main screen.
//
// Contract: a plain object of one thread. feed() takes the child's output; the bytes the terminal sends to the child
// (keys, pastes, mouse reports and its answers to queries) come out through the output callback, synchronously. The
// screen's changes are recorded as damage that the view takes when it paints. Selection and search work on the text
// of the scroll-back and the screen together.
class TerminalEmulator final
{
public:
    // The scroll-back keeps this many lines, fewer when they would take more than the budget: 10,000 lines of plain
    // text at 120 columns fit in it, lines of many colours take more each.
    static constexpr int scrollbackLimit = 10000;
    static constexpr qsizetype scrollbackBudget = 4 * 1024 * 1024;

    enum class CursorShape { Block, Underline, Bar };
    enum class SelectionMode { Character, Word, Line };

    // Screen rows changed since the last takeDamage(); `scrolled` when lines moved up into the scroll-back.
    struct Damage
    {
        int firstRow = -1; // -1: no row changed
        int lastRow = -1;
        bool scrolled = false;
        bool any() const { return firstRow >= 0 || scrolled; }
    };

    struct Callbacks
    {
        std::function<void(const QByteArray&)> output; // bytes for the child
        std::function<void(const QString&)> titleChanged;
        std::function<void()> bell;
    };

    TerminalEmulator(int rows, int cols, Callbacks callbacks);
    ~TerminalEmulator();
    TerminalEmulator(const TerminalEmulator&) = delete;
    TerminalEmulator& operator=(const TerminalEmulator&) = delete;

    // ---- The child's side ----------------------------------------------------------------------------------------

    // The child's output. The erase-saved-lines sequence (CSI 3 J, which `clear` sends) empties the scroll-back at
    // its place in the stream, also when a read splits it.
    void feed(const QByteArray& bytes);
    void resize(int rows, int cols);
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }

    // ---- What the view draws -------------------------------------------------------------------------------------

    int scrollbackCount() const { return m_scrollback.size(); }
    // How many lines went into the scroll-back since the start, less those taken back onto a taller screen: line
    // `index` of lineCount() is line linesScrolled() - scrollbackCount() + index of the terminal's whole output,
    // whatever was dropped or cleared since.
    qint64 linesScrolled() const { return m_linesScrolled; }
    // What the scroll-back takes in memory.
    qsizetype scrollbackBytes() const { return m_scrollback.bytes(); }
    // Scroll-back lines and screen rows: scrollbackCount() + rows().
    int lineCount() const { return scrollbackCount() + m_rows; }
    // Line `index` of lineCount(); out of range gives an empty line.
    void readLine(int index, TerminalLine& out) const;
    // The line's text as it reads, without the blanks at its end.
    QString lineText(int index) const;
    // The text of a line's cells, a blank for an empty cell; the blanks at its end left out unless `keepEnd` (a line
    // that goes on in the next row).
    static QString textOf(const TerminalLine& line, bool keepEnd = false);
    // The screen's rows as text, one line each (tests and the find bar read it).
    QString screenText() const;
    Damage takeDamage();
    // Lines dropped from the front of the scroll-back since the last call (the view's anchor moves back by them).
    int takeDroppedLines();
    // Forgets every line of the scroll-back; the screen stays. They count as dropped lines.
    void clearScrollback();

    TerminalPoint cursor() const { return m_cursor; } // screen row and column
    bool cursorVisible() const { return m_cursorVisible; }
    bool cursorBlinks() const { return m_cursorBlink; }
    CursorShape cursorShape() const { return m_cursorShape; }
    bool altScreen() const { return m_altScreen; }
    bool reverseVideo() const { return m_reverseVideo; }
    // The program asked for mouse reports (clicks, drags or all moves).
    bool mouseReporting() const { return m_mouseMode != 0; }
    QString title() const { return m_title; }

    // Default colours (0xRRGGBB), which the palette's cells marked DefaultFg/DefaultBg are drawn in.
    void setDefaultColors(quint32 foreground, quint32 background);
    quint32 defaultForeground() const { return m_defaultFg; }
    quint32 defaultBackground() const { return m_defaultBg; }

    // ---- The user's side: each produces output bytes ------------------------------------------------------------

    // A key press as Qt names it (Qt::Key, modifiers, the text it types); false when the key means nothing to a
    // terminal. Alt is meta: it prefixes the key with ESC.
    bool sendKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    // Text as if typed (input-method commit strings).
    void sendText(const QString& text);
    // Pasted text: line breaks become carriage returns, and the text is bracketed when the program asked for it.
    void paste(const QString& text);
    // Mouse reports, screen row and column; button 1-3, 4/5 for the wheel. Nothing unless the program asked.
    void mouseMove(int row, int col, Qt::KeyboardModifiers modifiers);
    void mouseButton(int button, bool pressed, Qt::KeyboardModifiers modifiers);
    void focusChanged(bool focused);

    // ---- Selection and search ------------------------------------------------------------------------------------

    // Selects from `anchor` to `extent`, widened to whole words or lines.
    void select(TerminalPoint anchor, TerminalPoint extent, SelectionMode mode);
    void selectRange(const TerminalRange& range);
    void clearSelection() { m_selection.reset(); }
    const std::optional<TerminalRange>& selection() const { return m_selection; }
    bool isSelected(TerminalPoint point) const { return m_selection && m_selection->contains(point); }
    // Lines joined by line feeds, blanks at line ends left out.
    QString selectedText() const;
    // The next match of `needle` (ignoring case) after `from`, or before it going backwards, wrapping around.
    std::optional<TerminalRange> find(const QString& needle, TerminalPoint from, bool backwards) const;

private:
    struct Private;
    friend struct Private;

    // Copies a row that left the top of the main screen into the scroll-back; `row` keeps its storage for reuse.
    void pushScrollback(TerminalLine& row);
    bool popScrollback(TerminalLine& line);
    void damageRows(int first, int last);
    // Screen rows [firstRow, endRow), columns [firstCol, endCol) now hold other text: a selection over any of it goes.
    void screenChanged(int firstRow, int endRow, int firstCol, int endCol);
    TerminalPoint wordStart(TerminalPoint point) const;
    TerminalPoint wordEnd(TerminalPoint point) const;
    void emitOutput(const char* bytes, size_t length);
    void write(const char* bytes, qsizetype length);

    std::unique_ptr<Private> d;
    Callbacks m_callbacks;
    int m_rows;
    int m_cols;
    TerminalScrollback m_scrollback { scrollbackLimit, scrollbackBudget };
    int m_droppedLines = 0;
    qint64 m_linesScrolled = 0;
    // Bytes of CSI 3 J that ended the last chunk fed.
    qsizetype m_eraseMatched = 0;
    Damage m_damage;
    TerminalPoint m_cursor;
    bool m_cursorVisible = true;
    bool m_cursorBlink = false;
    CursorShape m_cursorShape = CursorShape::Block;
    bool m_altScreen = false;
    bool m_reverseVideo = false;
    int m_mouseMode = 0;
    QString m_title;
    quint32 m_defaultFg = 0xe0e0e6;
    quint32 m_defaultBg = 0x111213;
    std::optional<TerminalRange> m_selection;
};
