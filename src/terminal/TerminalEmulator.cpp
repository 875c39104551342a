#include "terminal/TerminalEmulator.h"

#include <QByteArrayView>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <vector>

#include <vterm.h>

namespace {
VTermModifier vtermModifiers(Qt::KeyboardModifiers modifiers)
{
    int mod = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        mod |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::AltModifier)
        mod |= VTERM_MOD_ALT;
    if (modifiers & Qt::ControlModifier)
        mod |= VTERM_MOD_CTRL;
    return VTermModifier(mod);
}

VTermKey specialKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VTERM_KEY_ENTER;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VTERM_KEY_TAB;
    case Qt::Key_Backspace:
        return VTERM_KEY_BACKSPACE;
    case Qt::Key_Escape:
        return VTERM_KEY_ESCAPE;
    case Qt::Key_Up:
        return VTERM_KEY_UP;
    case Qt::Key_Down:
        return VTERM_KEY_DOWN;
    case Qt::Key_Left:
        return VTERM_KEY_LEFT;
    case Qt::Key_Right:
        return VTERM_KEY_RIGHT;
    case Qt::Key_Insert:
        return VTERM_KEY_INS;
    case Qt::Key_Delete:
        return VTERM_KEY_DEL;
    case Qt::Key_Home:
        return VTERM_KEY_HOME;
    case Qt::Key_End:
        return VTERM_KEY_END;
    case Qt::Key_PageUp:
        return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown:
        return VTERM_KEY_PAGEDOWN;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return VTermKey(VTERM_KEY_FUNCTION(key - Qt::Key_F1 + 1));
    return VTERM_KEY_NONE;
}

// The control byte that Ctrl with this key types in every terminal (Ctrl+A is 0x01, Ctrl+Space and Ctrl+@ NUL,
// Ctrl+[ ESC, Ctrl+? DEL); none for keys without one.
std::optional<char> controlByte(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return char(key - Qt::Key_A + 1);
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_At:
    case Qt::Key_2:
        return char(0x00);
    case Qt::Key_BracketLeft:
    case Qt::Key_3:
        return char(0x1b);
    case Qt::Key_Backslash:
    case Qt::Key_4:
        return char(0x1c);
    case Qt::Key_BracketRight:
    case Qt::Key_5:
        return char(0x1d);
    case Qt::Key_AsciiCircum:
    case Qt::Key_6:
        return char(0x1e);
    case Qt::Key_Underscore:
    case Qt::Key_Minus:
    case Qt::Key_Slash:
    case Qt::Key_7:
        return char(0x1f);
    case Qt::Key_Question:
    case Qt::Key_8:
        return char(0x7f);
    default:
        return std::nullopt;
    }
}

// Characters that belong to a word for a double-click: letters, digits and what paths, addresses and options use.
bool isWordCharacter(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.at(0);
    return first.isLetterOrNumber() || first.isMark() || QStringView(u"-_./~:@%+#?=&$,").contains(first);
}
} // namespace

QString TerminalLine::text(int col) const
{
    if (col < 0 || col >= cells.size())
        return {};
    const TerminalCell& cell = cells.at(col);
    if (cell.has(TerminalCell::Cluster))
        return clusters.value(int(cell.ch));
    if (cell.has(TerminalCell::WideTail) || cell.ch == 0)
        return {};
    const char32_t ch = cell.ch;
    return QString::fromUcs4(&ch, 1);
}

namespace {
// The rows of one screen as a ring: a scroll of the whole screen moves where row 0 is instead of moving the rows.
class ScreenRows
{
public:
    int size() const { return int(m_lines.size()); }
    TerminalLine& operator[](int row) { return m_lines[slot(row)]; }
    const TerminalLine& operator[](int row) const { return m_lines[slot(row)]; }

    // Rows [first, end) move up by `count` (down when negative): row `first` becomes what row `first + count` was,
    // and the rows that leave one end come in at the other.
    void rotate(int first, int end, int count)
    {
        const int height = end - first;
        const int shift = ((count % height) + height) % height;
        if (shift == 0)
            return;
        if (first == 0 && end == size()) {
            m_top = int(slot(shift));
            return;
        }
        for (int row = first; row < end; ++row)
            m_scratch.push_back(std::move((*this)[row]));
        std::rotate(m_scratch.begin(), m_scratch.begin() + shift, m_scratch.end());
        for (int row = first; row < end; ++row)
            (*this)[row] = std::move(m_scratch[size_t(row - first)]);
        m_scratch.clear();
    }

    // The rows in order from row 0, for changes of their number.
    std::vector<TerminalLine>& unrolled()
    {
        std::rotate(m_lines.begin(), m_lines.begin() + m_top, m_lines.end());
        m_top = 0;
        return m_lines;
    }

private:
    size_t slot(int row) const
    {
        const size_t at = size_t(m_top) + size_t(row);
        return at >= m_lines.size() ? at - m_lines.size() : at;
    }

    std::vector<TerminalLine> m_lines;
    std::vector<TerminalLine> m_scratch;
    int m_top = 0;
};
} // namespace

// The screen is our own, kept in the cells the view draws, over libvterm's state layer (parser, cursor, modes, pen):
// a line feed at the bottom moves where the screen's first row is instead of moving every cell of the screen, a line
// that leaves the top moves into the scroll-back as it is, and the view reads rows without a per-cell conversion.
struct TerminalEmulator::Private
{
    VTerm* vt = nullptr;
    VTermState* state = nullptr;
    // The main screen and the alternate screen, row by row; every row holds exactly `cols` cells.
    ScreenRows buffers[2];
    int active = 0;
    int cols = 0;
    // What the next glyph and erased cells are drawn with.
    TerminalCell pen;

    ~Private()
    {
        if (vt)
            vterm_free(vt);
    }

    static TerminalEmulator* self(void* user) { return static_cast<TerminalEmulator*>(user); }
    ScreenRows& screen() { return buffers[active]; }

    TerminalCell blank() const
    {
        TerminalCell cell = pen;
        cell.ch = 0;
        cell.width = 1;
        return cell;
    }

    static void fill(TerminalLine& line, int from, int to, const TerminalCell& cell)
    {
        TerminalCell* cells = line.cells.data();
        std::fill(cells + from, cells + to, cell);
    }

    // A whole row of blanks in the pen's colours, its storage reused.
    void clearLine(TerminalLine& line) const
    {
        line.clusters.clear();
        line.cells.fill(blank(), cols);
    }

    // Rows that were rewritten keep the texts of clusters no cell shows any more; a row that has gathered many is
    // rebuilt with only those in use.
    static void compactClusters(TerminalLine& line)
    {
        if (line.clusters.size() <= line.cells.size())
            return;
        QStringList kept;
        for (TerminalCell& cell : line.cells) {
            if (!cell.has(TerminalCell::Cluster))
                continue;
            kept.append(line.clusters.value(int(cell.ch)));
            cell.ch = char32_t(kept.size() - 1);
        }
        line.clusters = std::move(kept);
    }

    static int putGlyph(VTermGlyphInfo* info, VTermPos pos, void* user)
    {
        TerminalEmulator* emulator = self(user);
        Private& p = *emulator->d;
        ScreenRows& rows = p.screen();
        if (pos.row < 0 || pos.row >= rows.size() || pos.col < 0 || pos.col >= p.cols)
            return 0;
        TerminalLine& line = rows[pos.row];
        TerminalCell* cells = line.cells.data();
        TerminalCell& cell = cells[pos.col];
        cell = p.pen;
        if (info->chars[0] != 0 && info->chars[1] != 0) {
            QString cluster;
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && info->chars[i]; ++i) {
                const char32_t ch = info->chars[i];
                cluster += QString::fromUcs4(&ch, 1);
            }
            compactClusters(line);
            cell.ch = char32_t(line.clusters.size());
            cell.flags |= TerminalCell::Cluster;
            line.clusters.append(cluster);
        } else {
            cell.ch = info->chars[0];
        }
        cell.width = quint8(info->width > 1 ? 2 : 1);
        if (info->protected_cell)
            cell.flags |= TerminalCell::Protected;
        for (int col = pos.col + 1; col < pos.col + info->width && col < p.cols; ++col) {
            cells[col] = p.blank();
            cells[col].flags |= TerminalCell::WideTail;
        }
        emulator->damageRows(pos.row, pos.row);
        if (emulator->m_selection)
            emulator->screenChanged(pos.row, pos.row + 1, pos.col, pos.col + qMax(1, info->width));
        return 1;
    }

    static int moveCursor(VTermPos pos, VTermPos oldpos, int visible, void* user)
    {
        TerminalEmulator* emulator = self(user);
        emulator->damageRows(oldpos.row, oldpos.row);
        emulator->damageRows(pos.row, pos.row);
        emulator->m_cursor = { pos.row, pos.col };
        emulator->m_cursorVisible = visible;
        return 1;
    }

    // Whole-width scrolls move rows; anything narrower is left to libvterm, which moves and erases the rectangles.
    static int scrollRect(VTermRect rect, int downward, int rightward, void* user)
    {
        TerminalEmulator* emulator = self(user);
        Private& p = *emulator->d;
        if (rightward != 0 || rect.start_col != 0 || rect.end_col != p.cols)
            return 0;
        p.scrollRows(*emulator, rect.start_row, rect.end_row, downward);
        return 1;
    }

    // Scrolls rows [first, end) up by `downward` (down when negative); on the main screen, rows leaving the top of
    // the screen go to the scroll-back.
    void scrollRows(TerminalEmulator& emulator, int first, int end, int downward)
    {
        ScreenRows& rows = screen();
        first = qMax(0, first);
        end = qMin(rows.size(), end);
        const int height = end - first;
        if (height <= 0 || downward == 0)
            return;
        if (qAbs(downward) >= height) {
            // Everything scrolls out: libvterm erases the lot without keeping it.
            for (int row = first; row < end; ++row)
                clearLine(rows[row]);
        } else if (downward > 0) {
            if (active == 0 && first == 0) {
                for (int row = 0; row < downward; ++row)
                    emulator.pushScrollback(rows[row]);
            }
            rows.rotate(first, end, downward);
            for (int row = end - downward; row < end; ++row)
                clearLine(rows[row]);
        } else {
            rows.rotate(first, end, downward);
            for (int row = first; row < first - downward; ++row)
                clearLine(rows[row]);
        }
        emulator.damageRows(first, end - 1);
        if (emulator.m_selection) {
            // Lines that went to the scroll-back keep their place in the text, and so do the ones that moved up after
            // them; only the new blank rows are new, and the rows below the region now count from a line further on.
            const bool kept = downward > 0 && downward < height && active == 0 && first == 0;
            emulator.screenChanged(kept ? end - downward : first, kept ? emulator.m_rows : end, 0, cols);
        }
    }

    static int moveRect(VTermRect dest, VTermRect src, void* user)
    {
        TerminalEmulator* emulator = self(user);
        Private& p = *emulator->d;
        ScreenRows& rows = p.screen();
        const int height = src.end_row - src.start_row;
        const int width = src.end_col - src.start_col;
        // Rows in the order that reads each source row before it is overwritten.
        const bool upwards = dest.start_row <= src.start_row;
        for (int i = 0; i < height; ++i) {
            const int offset = upwards ? i : height - 1 - i;
            const int from = src.start_row + offset;
            const int to = dest.start_row + offset;
            if (from < 0 || to < 0 || from >= rows.size() || to >= rows.size())
                continue;
            TerminalLine& target = rows[to];
            const TerminalLine& source = rows[from];
            if (from == to) {
                TerminalCell* cells = target.cells.data();
                std::memmove(cells + dest.start_col, cells + src.start_col, size_t(width) * sizeof(TerminalCell));
                continue;
            }
            TerminalCell* cells = target.cells.data();
            const TerminalCell* sourceCells = source.cells.constData();
            for (int col = 0; col < width; ++col) {
                TerminalCell cell = sourceCells[src.start_col + col];
                // A cluster's text lives with its row.
                if (cell.has(TerminalCell::Cluster)) {
                    target.clusters.append(source.clusters.value(int(cell.ch)));
                    cell.ch = char32_t(target.clusters.size() - 1);
                }
                cells[dest.start_col + col] = cell;
            }
            compactClusters(target);
        }
        emulator->damageRows(dest.start_row, dest.end_row - 1);
        if (emulator->m_selection)
            emulator->screenChanged(dest.start_row, dest.end_row, dest.start_col, dest.end_col);
        return 1;
    }

    static int erase(VTermRect rect, int selective, void* user)
    {
        TerminalEmulator* emulator = self(user);
        Private& p = *emulator->d;
        ScreenRows& rows = p.screen();
        const int firstCol = qMax(0, rect.start_col);
        const int endCol = qMin(p.cols, rect.end_col);
        const TerminalCell blank = p.blank();
        for (int row = qMax(0, rect.start_row); row < rect.end_row && row < rows.size(); ++row) {
            TerminalLine& line = rows[row];
            if (!selective && firstCol == 0 && endCol == p.cols) {
                line.clusters.clear();
                fill(line, 0, endCol, blank);
                continue;
            }
            TerminalCell* cells = line.cells.data();
            for (int col = firstCol; col < endCol; ++col) {
                if (!(selective && cells[col].has(TerminalCell::Protected)))
                    cells[col] = blank;
            }
        }
        emulator->damageRows(rect.start_row, rect.end_row - 1);
        if (emulator->m_selection)
            emulator->screenChanged(rect.start_row, rect.end_row, firstCol, endCol);
        return 1;
    }

    static int initPen(void* user)
    {
        self(user)->d->pen = TerminalCell();
        return 1;
    }

    static int setPenAttr(VTermAttr attr, VTermValue* value, void* user)
    {
        Private& p = *self(user)->d;
        const auto set = [&p](quint16 flag, bool on) {
            p.pen.flags = on ? quint16(p.pen.flags | flag) : quint16(p.pen.flags & ~flag);
        };
        switch (attr) {
        case VTERM_ATTR_BOLD:
            set(TerminalCell::Bold, value->boolean);
            break;
        case VTERM_ATTR_UNDERLINE:
            set(TerminalCell::DoubleUnderline, value->number == VTERM_UNDERLINE_DOUBLE);
            set(TerminalCell::Underline,
                value->number != VTERM_UNDERLINE_OFF && value->number != VTERM_UNDERLINE_DOUBLE);
            break;
        case VTERM_ATTR_ITALIC:
            set(TerminalCell::Italic, value->boolean);
            break;
        case VTERM_ATTR_BLINK:
            set(TerminalCell::Blink, value->boolean);
            break;
        case VTERM_ATTR_REVERSE:
            set(TerminalCell::Reverse, value->boolean);
            break;
        case VTERM_ATTR_STRIKE:
            set(TerminalCell::Strike, value->boolean);
            break;
        case VTERM_ATTR_FOREGROUND: {
            const bool isDefault = VTERM_COLOR_IS_DEFAULT_FG(&value->color);
            set(TerminalCell::DefaultFg, isDefault);
            p.pen.fg = isDefault ? 0 : p.rgb(value->color);
            break;
        }
        case VTERM_ATTR_BACKGROUND: {
            const bool isDefault = VTERM_COLOR_IS_DEFAULT_BG(&value->color);
            set(TerminalCell::DefaultBg, isDefault);
            p.pen.bg = isDefault ? 0 : p.rgb(value->color);
            break;
        }
        default:
            break;
        }
        return 1;
    }

    quint32 rgb(VTermColor colour) const
    {
        vterm_state_convert_color_to_rgb(state, &colour);
        return (quint32(colour.rgb.red) << 16) | (quint32(colour.rgb.green) << 8) | colour.rgb.blue;
    }

    static int setTermProp(VTermProp prop, VTermValue* value, void* user)
    {
        TerminalEmulator* emulator = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            emulator->m_cursorVisible = value->boolean;
            emulator->damageRows(emulator->m_cursor.line, emulator->m_cursor.line);
            break;
        case VTERM_PROP_CURSORBLINK:
            emulator->m_cursorBlink = value->boolean;
            break;
        case VTERM_PROP_ALTSCREEN:
            emulator->m_altScreen = value->boolean;
            emulator->d->active = value->boolean ? 1 : 0;
            emulator->damageRows(0, emulator->m_rows - 1);
            emulator->screenChanged(0, emulator->m_rows, 0, emulator->m_cols);
            break;
        case VTERM_PROP_TITLE:
            emulator->m_title = QString::fromUtf8(value->string);
            if (emulator->m_callbacks.titleChanged)
                emulator->m_callbacks.titleChanged(emulator->m_title);
            break;
        case VTERM_PROP_REVERSE:
            emulator->m_reverseVideo = value->boolean;
            emulator->damageRows(0, emulator->m_rows - 1);
            break;
        case VTERM_PROP_CURSORSHAPE:
            emulator->m_cursorShape = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE ? CursorShape::Underline
                : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT                      ? CursorShape::Bar
                                                                                        : CursorShape::Block;
            break;
        case VTERM_PROP_MOUSE:
            emulator->m_mouseMode = value->number;
            break;
        default:
            break;
        }
        return 1;
    }

    static int bell(void* user)
    {
        if (self(user)->m_callbacks.bell)
            self(user)->m_callbacks.bell();
        return 1;
    }

    static bool isBlankRow(const TerminalLine& line)
    {
        return std::all_of(line.cells.cbegin(), line.cells.cend(), [](const TerminalCell& cell) {
            return cell.ch == 0 && !(cell.flags & (TerminalCell::Cluster | TerminalCell::WideTail));
        });
    }

    // As a terminal's screen does on a new size: a shorter main screen first pushes the rows above the cursor that
    // no longer fit into the scroll-back, a taller one takes lines back from it; both screens keep their top left.
    static int resize(int rows, int cols, VTermPos* delta, void* user)
    {
        TerminalEmulator* emulator = self(user);
        Private& p = *emulator->d;
        const bool main = p.active == 0;
        const int oldRows = p.screen().size();
        if (main && rows < oldRows) {
            VTermPos cursor;
            vterm_state_get_cursorpos(p.state, &cursor);
            int row = oldRows - 1;
            for (; row >= rows; --row) {
                if (!isBlankRow(p.buffers[0][row]) || cursor.row == row)
                    break;
            }
            const int firstBlank = row + 1;
            if (firstBlank > rows) {
                p.scrollRows(*emulator, 0, oldRows, firstBlank - rows);
                delta->row -= firstBlank - rows;
            }
        }
        const int oldCols = p.cols;
        p.cols = cols;
        const TerminalCell blank = p.blank();
        for (ScreenRows& screen : p.buffers) {
            std::vector<TerminalLine>& buffer = screen.unrolled();
            buffer.resize(size_t(rows));
            for (TerminalLine& line : buffer) {
                const int had = line.cells.isEmpty() ? 0 : qMin(oldCols, int(line.cells.size()));
                line.cells.resize(cols);
                if (had < cols)
                    fill(line, had, cols, blank);
            }
        }
        if (main && rows > oldRows) {
            for (int added = rows - oldRows; added > 0; --added) {
                TerminalLine line;
                if (!emulator->popScrollback(line))
                    break;
                p.buffers[0].rotate(0, rows, -1);
                // A line from the scroll-back is blank in the default colours past its stored cells.
                const int stored = qMin(int(line.cells.size()), cols);
                line.cells.resize(cols);
                fill(line, stored, cols, TerminalCell());
                p.buffers[0][0] = std::move(line);
                delta->row++;
            }
        }
        return 1;
    }

    static int setLineInfo(int, const VTermLineInfo*, const VTermLineInfo*, void*) { return 1; }

    static void output(const char* bytes, size_t length, void* user) { self(user)->emitOutput(bytes, length); }
};

TerminalEmulator::TerminalEmulator(int rows, int cols, Callbacks callbacks)
    : d(std::make_unique<Private>())
    , m_callbacks(std::move(callbacks))
    , m_rows(qMax(1, rows))
    , m_cols(qMax(1, cols))
{
    d->vt = vterm_new(m_rows, m_cols);
    vterm_set_utf8(d->vt, 1);
    vterm_output_set_callback(d->vt, &Private::output, this);
    d->state = vterm_obtain_state(d->vt);
    vterm_state_set_bold_highbright(d->state, 1);
    d->cols = m_cols;
    for (ScreenRows& screen : d->buffers) {
        std::vector<TerminalLine>& buffer = screen.unrolled();
        buffer.resize(size_t(m_rows));
        for (TerminalLine& line : buffer)
            d->clearLine(line);
    }
    static const VTermStateCallbacks stateCallbacks = {
        &Private::putGlyph, &Private::moveCursor, &Private::scrollRect,  &Private::moveRect,
        &Private::erase,    &Private::initPen,    &Private::setPenAttr,  &Private::setTermProp,
        &Private::bell,     &Private::resize,     &Private::setLineInfo,
    };
    vterm_state_set_callbacks(d->state, &stateCallbacks, this);
    vterm_state_reset(d->state, 1);
    setDefaultColors(m_defaultFg, m_defaultBg);
}

TerminalEmulator::~TerminalEmulator() = default;

void TerminalEmulator::feed(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // libvterm parses CSI 3 J but has no callback for it: the scroll-back is ours, so the sequence is found here,
    // and the lines before it in the stream reach the scroll-back before it is emptied.
    static constexpr QByteArrayView eraseSaved("\x1b[3J");
    const qsizetype size = bytes.size();
    qsizetype from = 0;
    if (m_eraseMatched > 0) {
        const QByteArrayView rest = eraseSaved.sliced(m_eraseMatched);
        const qsizetype compared = qMin(rest.size(), size);
        if (QByteArrayView(bytes).first(compared) == rest.first(compared)) {
            if (compared < rest.size()) {
                m_eraseMatched += compared;
                write(bytes.constData(), size);
                return;
            }
            write(bytes.constData(), compared);
            clearScrollback();
            from = compared;
        }
        m_eraseMatched = 0;
    }
    for (qsizetype at = bytes.indexOf(eraseSaved, from); at >= 0; at = bytes.indexOf(eraseSaved, from)) {
        write(bytes.constData() + from, at + eraseSaved.size() - from);
        clearScrollback();
        from = at + eraseSaved.size();
    }
    write(bytes.constData() + from, size - from);
    // The start of the sequence at the end of the chunk: the next chunk may finish it.
    for (qsizetype length = qMin(eraseSaved.size() - 1, size - from); length > 0; --length) {
        if (QByteArrayView(bytes).last(length) == eraseSaved.first(length)) {
            m_eraseMatched = length;
            break;
        }
    }
}

void TerminalEmulator::write(const char* bytes, qsizetype length)
{
    if (length > 0)
        vterm_input_write(d->vt, bytes, size_t(length));
}

void TerminalEmulator::clearScrollback()
{
    const int removed = scrollbackCount();
    if (removed == 0)
        return;
    m_scrollback.clear();
    m_droppedLines += removed;
    if (m_selection) {
        m_selection->start.line -= removed;
        m_selection->end.line -= removed;
        if (m_selection->start.line < 0)
            m_selection.reset();
    }
    m_damage.scrolled = true;
    damageRows(0, m_rows - 1);
}

void TerminalEmulator::resize(int rows, int cols)
{
    rows = qMax(1, rows);
    cols = qMax(1, cols);
    if (rows == m_rows && cols == m_cols)
        return;
    const int linesBefore = lineCount();
    m_rows = rows;
    m_cols = cols;
    vterm_set_size(d->vt, rows, cols);
    if (m_cursor.line >= rows || m_cursor.col >= cols) {
        VTermPos pos;
        vterm_state_get_cursorpos(d->state, &pos);
        m_cursor = { pos.row, pos.col };
    }
    // Line numbers of a selection stay meaningful only while no line moved between screen and scroll-back.
    if (lineCount() != linesBefore)
        m_selection.reset();
    m_damage.scrolled = true;
    damageRows(0, rows - 1);
}

void TerminalEmulator::screenChanged(int firstRow, int endRow, int firstCol, int endCol)
{
    if (!m_selection || firstCol >= endCol)
        return;
    // The selection is text, not a place: once any of its cells holds something else, a copy would take words the
    // user never selected, so it goes, as other terminals let it go.
    const int top = scrollbackCount();
    const int from = qMax(firstRow, m_selection->start.line - top);
    const int to = qMin(endRow, m_selection->end.line - top + 1);
    for (int row = from; row < to; ++row) {
        if (TerminalPoint { top + row, firstCol } <= m_selection->end
            && m_selection->start <= TerminalPoint { top + row, endCol - 1 }) {
            damageRows(m_selection->start.line - top, m_selection->end.line - top);
            m_selection.reset();
            return;
        }
    }
}

void TerminalEmulator::damageRows(int first, int last)
{
    first = qMax(0, first);
    last = qMin(m_rows - 1, last);
    if (first > last)
        return;
    m_damage.firstRow = m_damage.firstRow < 0 ? first : qMin(m_damage.firstRow, first);
    m_damage.lastRow = qMax(m_damage.lastRow, last);
}

TerminalEmulator::Damage TerminalEmulator::takeDamage()
{
    return std::exchange(m_damage, Damage());
}

int TerminalEmulator::takeDroppedLines()
{
    return std::exchange(m_droppedLines, 0);
}

void TerminalEmulator::pushScrollback(TerminalLine& row)
{
    // Blank cells at the end of the line are not kept.
    const TerminalCell* cells = row.cells.constData();
    int used = int(row.cells.size());
    while (used > 0 && cells[used - 1].ch == 0
           && (cells[used - 1].flags
               & (TerminalCell::DefaultBg | TerminalCell::Reverse | TerminalCell::WideTail | TerminalCell::Cluster))
               == TerminalCell::DefaultBg)
        --used;
    if (!row.clusters.isEmpty())
        Private::compactClusters(row);
    const int dropped = m_scrollback.push(row, used);
    ++m_linesScrolled;
    if (dropped > 0) {
        m_droppedLines += dropped;
        if (m_selection) {
            m_selection->start.line -= dropped;
            m_selection->end.line -= dropped;
            if (m_selection->start.line < 0)
                m_selection.reset();
        }
    }
    m_damage.scrolled = true;
}

bool TerminalEmulator::popScrollback(TerminalLine& line)
{
    if (!m_scrollback.popBack(line))
        return false;
    --m_linesScrolled;
    return true;
}

void TerminalEmulator::readLine(int index, TerminalLine& out) const
{
    out.cells.clear();
    out.clusters.clear();
    if (index < 0 || index >= lineCount())
        return;
    if (index < scrollbackCount()) {
        m_scrollback.read(index, out);
        return;
    }
    // A copy rather than a shared row, so the next glyph written to the row does not have to copy it.
    const TerminalLine& row = d->buffers[d->active][index - scrollbackCount()];
    out.cells.resize(row.cells.size());
    std::copy(row.cells.cbegin(), row.cells.cend(), out.cells.begin());
    out.clusters = row.clusters;
}

QString TerminalEmulator::lineText(int index) const
{
    TerminalLine line;
    readLine(index, line);
    return textOf(line);
}

QString TerminalEmulator::textOf(const TerminalLine& line, bool keepEnd)
{
    QString text;
    for (int col = 0; col < line.cells.size(); ++col) {
        if (line.cells.at(col).has(TerminalCell::WideTail))
            continue;
        const QString cell = line.text(col);
        text += cell.isEmpty() ? QStringLiteral(" ") : cell;
    }
    if (!keepEnd) {
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
    }
    return text;
}

QString TerminalEmulator::screenText() const
{
    QStringList lines;
    for (int row = 0; row < m_rows; ++row)
        lines << lineText(scrollbackCount() + row);
    return lines.join(QLatin1Char('\n'));
}

void TerminalEmulator::setDefaultColors(quint32 foreground, quint32 background)
{
    m_defaultFg = foreground;
    m_defaultBg = background;
    VTermColor fg;
    VTermColor bg;
    vterm_color_rgb(&fg, quint8(foreground >> 16), quint8(foreground >> 8), quint8(foreground));
    vterm_color_rgb(&bg, quint8(background >> 16), quint8(background >> 8), quint8(background));
    vterm_state_set_default_colors(d->state, &fg, &bg);
    damageRows(0, m_rows - 1);
}

void TerminalEmulator::emitOutput(const char* bytes, size_t length)
{
    if (m_callbacks.output && length > 0)
        m_callbacks.output(QByteArray(bytes, qsizetype(length)));
}

bool TerminalEmulator::sendKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    const VTermModifier mod = vtermModifiers(modifiers);
    // Ctrl with a letter or symbol types its control byte, as in every terminal (libvterm would send CSI u forms
    // for Ctrl+I, Ctrl+M and Ctrl+[, which shells do not read).
    if (modifiers & Qt::ControlModifier) {
        if (const std::optional<char> control = controlByte(key)) {
            QByteArray bytes;
            if (modifiers & Qt::AltModifier)
                bytes += '\x1b';
            bytes += *control;
            emitOutput(bytes.constData(), size_t(bytes.size()));
            return true;
        }
    }
    const VTermKey special = specialKey(key);
    if (special != VTERM_KEY_NONE) {
        const int withShift = key == Qt::Key_Backtab ? (mod | VTERM_MOD_SHIFT) : mod;
        vterm_keyboard_key(d->vt, special, VTermModifier(withShift));
        return true;
    }
    if (text.isEmpty())
        return false;
    // Qt already folded Shift into the text; Ctrl combinations without a control byte go to libvterm as CSI u.
    const VTermModifier textMod = VTermModifier(mod & ~VTERM_MOD_SHIFT);
    for (const uint code : text.toUcs4()) {
        if (code < 0x20 || code == 0x7f) {
            const char byte = char(code);
            emitOutput(&byte, 1);
        } else {
            vterm_keyboard_unichar(d->vt, code, textMod);
        }
    }
    return true;
}

void TerminalEmulator::sendText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    emitOutput(bytes.constData(), size_t(bytes.size()));
}

void TerminalEmulator::paste(const QString& text)
{
    QString cleaned = text;
    cleaned.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    cleaned.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // A pasted end marker would end the bracket early and let the rest of the paste run as typed commands.
    cleaned.remove(QStringLiteral("\x1b[201~"));
    vterm_keyboard_start_paste(d->vt);
    sendText(cleaned);
    vterm_keyboard_end_paste(d->vt);
}

void TerminalEmulator::mouseMove(int row, int col, Qt::KeyboardModifiers modifiers)
{
    // libvterm would report the mouse even to a program that never asked for it.
    if (!m_mouseMode)
        return;
    vterm_mouse_move(d->vt, qBound(0, row, m_rows - 1), qBound(0, col, m_cols - 1), vtermModifiers(modifiers));
}

void TerminalEmulator::mouseButton(int button, bool pressed, Qt::KeyboardModifiers modifiers)
{
    if (!m_mouseMode)
        return;
    vterm_mouse_button(d->vt, button, pressed, vtermModifiers(modifiers));
}

void TerminalEmulator::focusChanged(bool focused)
{
    if (focused)
        vterm_state_focus_in(d->state);
    else
        vterm_state_focus_out(d->state);
}

TerminalPoint TerminalEmulator::wordStart(TerminalPoint point) const
{
    TerminalLine line;
    readLine(point.line, line);
    int col = qMin(point.col, int(line.cells.size()) - 1);
    if (col < 0 || !isWordCharacter(line.text(col)))
        return point;
    while (col > 0) {
        int previous = col - 1;
        if (line.cells.at(previous).has(TerminalCell::WideTail) && previous > 0)
            --previous;
        if (!isWordCharacter(line.text(previous)))
            break;
        col = previous;
    }
    return { point.line, col };
}

TerminalPoint TerminalEmulator::wordEnd(TerminalPoint point) const
{
    TerminalLine line;
    readLine(point.line, line);
    int col = qMin(point.col, int(line.cells.size()) - 1);
    if (col < 0 || !isWordCharacter(line.text(col)))
        return point;
    while (col + 1 < line.cells.size()) {
        int next = col + 1;
        if (line.cells.at(next).has(TerminalCell::WideTail)) {
            col = next;
            continue;
        }
        if (!isWordCharacter(line.text(next)))
            break;
        col = next;
    }
    return { point.line, col };
}

void TerminalEmulator::select(TerminalPoint anchor, TerminalPoint extent, SelectionMode mode)
{
    TerminalPoint start = qMin(anchor, extent);
    TerminalPoint end = qMax(anchor, extent);
    switch (mode) {
    case SelectionMode::Character:
        break;
    case SelectionMode::Word:
        start = wordStart(start);
        end = wordEnd(end);
        break;
    case SelectionMode::Line:
        start.col = 0;
        end.col = qMax(m_cols, end.col) - 1;
        break;
    }
    m_selection = TerminalRange { start, end };
}

void TerminalEmulator::selectRange(const TerminalRange& range)
{
    m_selection = range;
}

QString TerminalEmulator::selectedText() const
{
    if (!m_selection)
        return {};
    QStringList lines;
    TerminalLine line;
    for (int index = m_selection->start.line; index <= m_selection->end.line; ++index) {
        readLine(index, line);
        const int first = index == m_selection->start.line ? m_selection->start.col : 0;
        const int last = index == m_selection->end.line ? m_selection->end.col : int(line.cells.size()) - 1;
        QString text;
        for (int col = qMax(0, first); col <= last && col < line.cells.size(); ++col) {
            if (line.cells.at(col).has(TerminalCell::WideTail))
                continue;
            const QString cell = line.text(col);
            text += cell.isEmpty() ? QStringLiteral(" ") : cell;
        }
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        lines << text;
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<TerminalRange> TerminalEmulator::find(const QString& needle, TerminalPoint from, bool backwards) const
{
    if (needle.isEmpty() || lineCount() == 0)
        return std::nullopt;
    const int count = lineCount();
    TerminalLine line;
    // Visit every line once, starting with the one of `from`, and that one again at the end for matches on the other
    // side of `from`.
    for (int step = 0; step <= count; ++step) {
        const int index = backwards ? ((from.line - step) % count + count) % count : (from.line + step) % count;
        readLine(index, line);
        // The line's text with the column of each character.
        QString text;
        QList<int> columns;
        for (int col = 0; col < line.cells.size(); ++col) {
            if (line.cells.at(col).has(TerminalCell::WideTail))
                continue;
            QString cell = line.text(col);
            if (cell.isEmpty())
                cell = QStringLiteral(" ");
            for (int i = 0; i < cell.size(); ++i)
                columns << col;
            text += cell;
        }
        QList<TerminalRange> matches;
        for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(needle, at + 1, Qt::CaseInsensitive)) {
            const int startCol = columns.at(at);
            const int endCol = columns.at(at + needle.size() - 1);
            matches << TerminalRange { { index, startCol }, { index, endCol } };
        }
        if (backwards)
            std::reverse(matches.begin(), matches.end());
        for (const TerminalRange& match : std::as_const(matches)) {
            const bool firstVisit = step == 0;
            const bool lastVisit = step == count;
            if (firstVisit && (backwards ? !(match.start < from) : !(match.start > from)))
                continue;
            if (lastVisit && (backwards ? match.start < from : match.start > from))
                continue;
            return match;
        }
    }
    return std::nullopt;
}
