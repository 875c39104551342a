#include "terminal/TerminalEmulator.h"

#include <QStringView>

#include <algorithm>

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

struct TerminalEmulator::Private
{
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;

    ~Private()
    {
        if (vt)
            vterm_free(vt);
    }

    static TerminalEmulator* self(void* user) { return static_cast<TerminalEmulator*>(user); }

    static int damage(VTermRect rect, void* user)
    {
        self(user)->damageRows(rect.start_row, rect.end_row - 1);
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
            emulator->damageRows(0, emulator->m_rows - 1);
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

    static int pushLine(int cols, const VTermScreenCell* cells, void* user)
    {
        self(user)->pushScrollback(cols, cells);
        return 1;
    }

    static int popLine(int cols, VTermScreenCell* cells, void* user)
    {
        return self(user)->popScrollback(cols, cells) ? 1 : 0;
    }

    static void output(const char* bytes, size_t length, void* user) { self(user)->emitOutput(bytes, length); }

    // The last colour converted for the foreground and for the background: neighbouring cells mostly share them,
    // and the conversion of a palette colour is a call into libvterm per cell.
    struct ColourMemo
    {
        quint32 key = 0;
        quint32 rgb = 0;
        bool valid = false;
    };
    mutable ColourMemo fgMemo;
    mutable ColourMemo bgMemo;

    // One libvterm cell as ours; a cluster's text goes to the line's list.
    void convert(const VTermScreenCell& source, TerminalCell& cell, QStringList& clusters) const
    {
        quint16 flags = 0;
        cell.ch = source.chars[0];
        if (source.chars[0] == uint32_t(-1)) {
            cell.ch = 0;
            flags |= TerminalCell::WideTail;
        } else if (source.chars[0] != 0 && source.chars[1] != 0) {
            QString cluster;
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && source.chars[i]; ++i) {
                const char32_t ch = source.chars[i];
                cluster += QString::fromUcs4(&ch, 1);
            }
            cell.ch = char32_t(clusters.size());
            flags |= TerminalCell::Cluster;
            clusters.append(cluster);
        }
        cell.width = quint8(source.width > 1 ? 2 : 1);
        if (source.attrs.bold)
            flags |= TerminalCell::Bold;
        if (source.attrs.italic)
            flags |= TerminalCell::Italic;
        if (source.attrs.underline == VTERM_UNDERLINE_DOUBLE)
            flags |= TerminalCell::DoubleUnderline;
        else if (source.attrs.underline)
            flags |= TerminalCell::Underline;
        if (source.attrs.blink)
            flags |= TerminalCell::Blink;
        if (source.attrs.reverse)
            flags |= TerminalCell::Reverse;
        if (source.attrs.strike)
            flags |= TerminalCell::Strike;
        cell.fg = colour(source.fg, TerminalCell::DefaultFg, flags, fgMemo);
        cell.bg = colour(source.bg, TerminalCell::DefaultBg, flags, bgMemo);
        cell.flags = flags;
    }

    quint32 colour(VTermColor value, TerminalCell::Flag defaultFlag, quint16& flags, ColourMemo& memo) const
    {
        if ((defaultFlag == TerminalCell::DefaultFg && VTERM_COLOR_IS_DEFAULT_FG(&value))
            || (defaultFlag == TerminalCell::DefaultBg && VTERM_COLOR_IS_DEFAULT_BG(&value))) {
            flags |= defaultFlag;
            return 0;
        }
        // Only the bytes the colour's kind uses: an indexed colour leaves the others unset.
        const quint32 key = VTERM_COLOR_IS_INDEXED(&value)
            ? (quint32(value.type) | quint32(value.indexed.idx) << 8)
            : (quint32(value.type) | quint32(value.rgb.red) << 8 | quint32(value.rgb.green) << 16
               | quint32(value.rgb.blue) << 24);
        if (memo.valid && memo.key == key)
            return memo.rgb;
        vterm_screen_convert_color_to_rgb(screen, &value);
        memo = { key, (quint32(value.rgb.red) << 16) | (quint32(value.rgb.green) << 8) | value.rgb.blue, true };
        return memo.rgb;
    }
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
    d->screen = vterm_obtain_screen(d->vt);
    static const VTermScreenCallbacks screenCallbacks = {
        &Private::damage,
        nullptr, // moverect: moved rows arrive as damage
        &Private::moveCursor,
        &Private::setTermProp,
        &Private::bell,
        nullptr, // resize
        &Private::pushLine,
        &Private::popLine,
    };
    vterm_screen_set_callbacks(d->screen, &screenCallbacks, this);
    // Damage per row rather than per cell: one call for a line of output instead of one per character.
    vterm_screen_set_damage_merge(d->screen, VTERM_DAMAGE_ROW);
    vterm_screen_enable_altscreen(d->screen, 1);
    vterm_screen_reset(d->screen, 1);
    setDefaultColors(m_defaultFg, m_defaultBg);
}

TerminalEmulator::~TerminalEmulator() = default;

void TerminalEmulator::feed(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    vterm_input_write(d->vt, bytes.constData(), size_t(bytes.size()));
    vterm_screen_flush_damage(d->screen);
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
    vterm_screen_flush_damage(d->screen);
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

void TerminalEmulator::pushScrollback(int cols, const void* cells)
{
    const auto* source = static_cast<const VTermScreenCell*>(cells);
    // Blank cells at the end of the line are not kept.
    int used = cols;
    while (used > 0 && source[used - 1].chars[0] == 0 && VTERM_COLOR_IS_DEFAULT_BG(&source[used - 1].bg)
           && !source[used - 1].attrs.reverse)
        --used;
    TerminalLine line;
    if (m_scrollback.size() >= size_t(scrollbackLimit)) {
        // Reuse the oldest line's storage for the newest.
        line = std::move(m_scrollback.front());
        m_scrollback.pop_front();
        ++m_droppedLines;
        if (m_selection) {
            m_selection->start.line -= 1;
            m_selection->end.line -= 1;
            if (m_selection->start.line < 0)
                m_selection.reset();
        }
        line.clusters.clear();
    }
    // A slot of the full ring is reused for every later line: sized once for the whole width, the lines that pass
    // through it allocate nothing.
    if (line.cells.capacity() < used)
        line.cells.reserve(qMax(used, cols));
    line.cells.resize(used);
    TerminalCell* out = line.cells.data();
    for (int col = 0; col < used; ++col)
        d->convert(source[col], out[col], line.clusters);
    m_scrollback.push_back(std::move(line));
    m_damage.scrolled = true;
}

bool TerminalEmulator::popScrollback(int cols, void* cells)
{
    if (m_scrollback.empty())
        return false;
    auto* target = static_cast<VTermScreenCell*>(cells);
    TerminalLine line = std::move(m_scrollback.back());
    m_scrollback.pop_back();
    for (int col = 0; col < cols; ++col) {
        VTermScreenCell& cell = target[col];
        cell = VTermScreenCell();
        // libvterm steps over the line by each cell's width: a blank cell must be one wide.
        cell.width = 1;
        vterm_state_get_default_colors(d->state, &cell.fg, &cell.bg);
        if (col >= line.cells.size())
            continue;
        const TerminalCell& source = line.cells.at(col);
        if (source.has(TerminalCell::WideTail)) {
            cell.chars[0] = uint32_t(-1);
        } else if (source.has(TerminalCell::Cluster)) {
            const QList<uint> codes = line.clusters.value(int(source.ch)).toUcs4();
            for (int i = 0; i < codes.size() && i < VTERM_MAX_CHARS_PER_CELL; ++i)
                cell.chars[i] = codes.at(i);
        } else {
            cell.chars[0] = source.ch;
        }
        cell.width = char(qMax<int>(1, source.width));
        cell.attrs.bold = source.has(TerminalCell::Bold);
        cell.attrs.italic = source.has(TerminalCell::Italic);
        cell.attrs.underline = source.has(TerminalCell::DoubleUnderline) ? VTERM_UNDERLINE_DOUBLE
            : source.has(TerminalCell::Underline)                        ? VTERM_UNDERLINE_SINGLE
                                                                         : VTERM_UNDERLINE_OFF;
        cell.attrs.blink = source.has(TerminalCell::Blink);
        cell.attrs.reverse = source.has(TerminalCell::Reverse);
        cell.attrs.strike = source.has(TerminalCell::Strike);
        if (!source.has(TerminalCell::DefaultFg))
            vterm_color_rgb(&cell.fg, quint8(source.fg >> 16), quint8(source.fg >> 8), quint8(source.fg));
        if (!source.has(TerminalCell::DefaultBg))
            vterm_color_rgb(&cell.bg, quint8(source.bg >> 16), quint8(source.bg >> 8), quint8(source.bg));
    }
    return true;
}

void TerminalEmulator::readLine(int index, TerminalLine& out) const
{
    out.cells.clear();
    out.clusters.clear();
    if (index < 0 || index >= lineCount())
        return;
    if (index < scrollbackCount()) {
        out = m_scrollback[size_t(index)];
        return;
    }
    const int row = index - scrollbackCount();
    out.cells.resize(m_cols);
    TerminalCell* cells = out.cells.data();
    VTermScreenCell source;
    for (int col = 0; col < m_cols; ++col) {
        vterm_screen_get_cell(d->screen, VTermPos { row, col }, &source);
        d->convert(source, cells[col], out.clusters);
    }
}

QString TerminalEmulator::lineText(int index) const
{
    TerminalLine line;
    readLine(index, line);
    QString text;
    for (int col = 0; col < line.cells.size(); ++col) {
        if (line.cells.at(col).has(TerminalCell::WideTail))
            continue;
        const QString cell = line.text(col);
        text += cell.isEmpty() ? QStringLiteral(" ") : cell;
    }
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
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
    d->fgMemo.valid = false;
    d->bgMemo.valid = false;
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
