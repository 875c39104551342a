#include "terminal/TerminalView.h"

#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalAccessible.h"
#include "terminal/TerminalBoxDrawing.h"
#include "terminal/TerminalFindBar.h"
#include "ui/QorvTheme.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyleHints>
#include <QTimer>

#include <cmath>

namespace {
// At most about 60 repaints a second.
constexpr int frameIntervalMs = 16;
// Output this soon after typed input is taken for its echo.
constexpr qint64 echoWindowMs = 250;
// Lines the wheel scrolls per notch, and arrow keys it sends to a full-screen program.
constexpr int wheelLines = 3;

QColor rgb(quint32 value)
{
    return QColor::fromRgb(QRgb(value));
}

bool isDark(quint32 background)
{
    return qGray(QRgb(background)) < 128;
}

enum FontIndex { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

int fontIndex(const TerminalCell& cell)
{
    return (cell.has(TerminalCell::Bold) ? Bold : Regular) | (cell.has(TerminalCell::Italic) ? Italic : Regular);
}

// Rasterizing a font's glyphs for the first time takes tens of milliseconds: done once per process, as the first view
// is made, rather than in the first paint of a flood of output.
void warmGlyphCache(const QFont (&fonts)[4])
{
    static bool warmed = false;
    if (warmed)
        return;
    warmed = true;
    QString printable;
    for (char16_t ch = 0x21; ch < 0x7f; ++ch)
        printable += QChar(ch);
    const QFontMetricsF metrics(fonts[0]);
    QImage image(QSize(int(metrics.horizontalAdvance(printable)) + 8, int(std::ceil(metrics.height())) + 2),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    for (const QFont& font : fonts) {
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(0, metrics.ascent()), printable);
    }
}

// Plain ASCII cells are drawn as runs of text; anything else alone in its cell, so a glyph from a fallback font
// cannot push the rest of the line out of its columns.
bool drawsInRun(const TerminalCell& cell)
{
    return !(cell.flags & (TerminalCell::Cluster | TerminalCell::WideTail)) && cell.width == 1
        && (cell.ch == 0 || (cell.ch >= 0x20 && cell.ch < 0x7f));
}
} // namespace

TerminalView::TerminalView(LocalProcessTerminal* terminal, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_terminal(terminal)
{
    setUp();
}

TerminalView::TerminalView(std::unique_ptr<LocalProcessTerminal> terminal, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_owned(std::move(terminal))
    , m_terminal(m_owned.get())
{
    setUp();
}

TerminalView::~TerminalView()
{
    if (m_terminal)
        disconnect(m_terminal, nullptr, this, nullptr);
    // An owned terminal ends its shell as it goes.
    if (m_owned)
        m_owned->terminate();
}

QFont TerminalView::terminalFont()
{
    QFont font;
    bool found = false;
    for (const QString& family : { QStringLiteral("SFMono-Regular"), QStringLiteral("Menlo") }) {
        font = QFont(family);
        if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) == 0) {
            found = true;
            break;
        }
    }
    if (!found)
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13); // 12.5 pt, rounded as every other size of the interface
    font.setStyleHint(QFont::Monospace);
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void TerminalView::setUp()
{
    TerminalAccessible::install();
    setAccessibleName(QStringLiteral("Terminal"));
    setAccessibleDescription(QStringLiteral("Tab goes to the shell. Ctrl+Tab moves to the next control, "
                                            "Ctrl+Shift+Tab to the previous one."));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar keeps its place from the start: one that appeared with the first line of scroll-back would
    // narrow the terminal by a column or two in the middle of the output and relayout the whole window then.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);

    const QFont base = terminalFont();
    for (int index = 0; index < 4; ++index) {
        QFont font = base;
        font.setBold(index & Bold);
        font.setItalic(index & Italic);
        m_fonts[index] = font;
    }
    const QFontMetricsF metrics(base);
    m_cell = QSizeF(metrics.horizontalAdvance(QLatin1Char('M')), std::ceil(metrics.height()));
    m_ascent = metrics.ascent();
    warmGlyphCache(m_fonts);

    m_frameTimer = new QTimer(this);
    m_frameTimer->setSingleShot(true);
    connect(m_frameTimer, &QTimer::timeout, this, &TerminalView::frame);

    m_findBar = new TerminalFindBar(this);
    connect(m_findBar, &TerminalFindBar::searchRequested, this, &TerminalView::search);
    connect(m_findBar, &TerminalFindBar::queryChanged, this, [this](const QString& text) {
        if (m_terminal)
            m_terminal->emulator().clearSelection();
        search(text, true);
    });
    connect(m_findBar, &TerminalFindBar::closed, this, [this] { setFocus(); });

    if (m_terminal) {
        applyAppearance();
        connect(m_terminal, &LocalProcessTerminal::screenChanged, this, &TerminalView::scheduleFrame);
        connect(m_terminal, &QObject::destroyed, this, [this] { viewport()->update(); });
    }
    syncScrollBar();
}

void TerminalView::applyAppearance()
{
    if (!m_terminal)
        return;
    m_terminal->setAppearance(QorvTheme::appearanceOf(this));
    viewport()->update();
}

void TerminalView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // The application's or a forced ancestor's appearance changed: both come as a new palette.
    if (event->type() == QEvent::PaletteChange)
        applyAppearance();
}

void TerminalView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    applyAppearance();
    // A terminal that comes on screen (shown, created or selected) takes the keyboard: a turn later, once the
    // window has finished showing it and placed its own focus.
    if (!event->spontaneous()) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                setFocus(Qt::OtherFocusReason);
        });
    }
}

QSize TerminalView::sizeHint() const
{
    return { 900, 520 };
}

int TerminalView::topLine() const
{
    return verticalScrollBar()->value();
}

void TerminalView::inputSent()
{
    scrollToBottom();
    m_echoDue = true;
    m_sinceInput.start();
}

void TerminalView::scheduleFrame()
{
    // The first change after the user typed is most likely the echo of what was typed: it goes to the screen at
    // once rather than at the frame pace, whose timers wait behind other terminals' output on a busy thread.
    if (m_echoDue) {
        m_echoDue = false;
        if (m_sinceInput.elapsed() < echoWindowMs) {
            m_frameTimer->stop();
            frame();
            return;
        }
    }
    if (m_frameTimer->isActive())
        return;
    // Painting takes at most a tenth of the thread: a view that paints slowly (a large window, a slow machine)
    // repaints less often during a flood, so the output itself keeps its pace.
    const qint64 interval = qMax<qint64>(frameIntervalMs, 9 * m_paintNs / 1'000'000);
    const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : interval;
    m_frameTimer->start(int(qMax<qint64>(0, interval - since)));
}

void TerminalView::frame()
{
    m_sinceFrame.restart();
    if (!m_terminal) {
        viewport()->update();
        return;
    }
    TerminalEmulator& emulator = m_terminal->emulator();
    const int topBefore = topLine();
    const TerminalEmulator::Damage damage = emulator.takeDamage();
    syncScrollBar();
    if (damage.scrolled || topLine() != topBefore) {
        viewport()->update();
    } else if (damage.firstRow >= 0) {
        const int screenTop = emulator.scrollbackCount();
        updateLines(screenTop + damage.firstRow, screenTop + damage.lastRow);
    }
    if (damage.any() && QAccessible::isActive())
        TerminalAccessible::screenChanged(this);
}

void TerminalView::syncScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    if (!m_terminal) {
        bar->setRange(0, 0);
        return;
    }
    TerminalEmulator& emulator = m_terminal->emulator();
    const int dropped = emulator.takeDroppedLines();
    const bool follow = m_follow;
    const int oldValue = bar->value();
    // The bar's signals stay on; only the follow state waits for the end.
    m_syncing = true;
    bar->setRange(0, emulator.scrollbackCount());
    bar->setPageStep(emulator.rows());
    bar->setSingleStep(1);
    // Reading the scroll-back stays on the same lines while output goes on below.
    bar->setValue(follow ? bar->maximum() : qMax(0, oldValue - dropped));
    m_syncing = false;
    m_follow = bar->value() == bar->maximum();
}

void TerminalView::scrollContentsBy(int, int)
{
    if (!m_syncing)
        m_follow = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    viewport()->update();
}

void TerminalView::scrollToBottom()
{
    if (m_follow)
        return;
    m_follow = true;
    syncScrollBar();
}

void TerminalView::updateLines(int firstLine, int lastLine)
{
    const int top = topLine();
    const int first = qMax(firstLine, top);
    const int last = lastLine;
    if (last < first)
        return;
    const qreal y = (first - top) * m_cell.height();
    const qreal height = (last - first + 1) * m_cell.height();
    viewport()->update(QRect(0, int(std::floor(y)), viewport()->width(), int(std::ceil(height)) + 1));
}

void TerminalView::fitTerminal()
{
    if (!m_terminal || m_cell.isEmpty())
        return;
    const int cols = qMax(2, int(viewport()->width() / m_cell.width()));
    const int rows = qMax(1, int(viewport()->height() / m_cell.height()));
    m_terminal->resize(rows, cols);
    syncScrollBar();
}

void TerminalView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    fitTerminal();
    const QSize bar = m_findBar->sizeHint();
    m_findBar->setGeometry(viewport()->width() - bar.width() - 12, 8, bar.width(), bar.height());
}

void TerminalView::paintEvent(QPaintEvent* event)
{
    QElapsedTimer clock;
    clock.start();
    paintScreen(event->rect());
    m_paintNs = clock.nsecsElapsed();
    emit framePainted();
}

void TerminalView::paintScreen(const QRect& clip)
{
    QPainter painter(viewport());
    if (!m_terminal) {
        painter.fillRect(clip, rgb(LocalProcessTerminal::backgroundFor(QorvTheme::appearanceOf(this))));
        return;
    }
    const TerminalEmulator& emulator = m_terminal->emulator();
    const quint32 background = emulator.reverseVideo() ? emulator.defaultForeground() : emulator.defaultBackground();
    painter.fillRect(clip, rgb(background));
    const int top = topLine();
    const int firstRow = qMax(0, int(clip.top() / m_cell.height()));
    const int lastRow = int(clip.bottom() / m_cell.height());
    for (int row = firstRow; row <= lastRow; ++row) {
        const int line = top + row;
        if (line >= emulator.lineCount())
            break;
        paintLine(painter, line, row * m_cell.height(), clip);
    }
}

void TerminalView::paintLine(QPainter& painter, int lineIndex, qreal y, const QRect&)
{
    const TerminalEmulator& emulator = m_terminal->emulator();
    emulator.readLine(lineIndex, m_lineBuffer);
    const QList<TerminalCell>& cells = m_lineBuffer.cells;
    quint32 defaultFg = emulator.defaultForeground();
    quint32 defaultBg = emulator.defaultBackground();
    if (emulator.reverseVideo())
        std::swap(defaultFg, defaultBg);
    const quint32 selectionBg = isDark(defaultBg) ? 0x35577F : 0xB4D5FE;
    const qreal cellWidth = m_cell.width();
    const qreal cellHeight = m_cell.height();
    const int cursorLine = emulator.scrollbackCount() + emulator.cursor().line;
    const bool cursorHere = lineIndex == cursorLine && emulator.cursorVisible() && m_terminal->isRunning();
    const int cursorCol = emulator.cursor().col;

    const auto colours = [&](int col, const TerminalCell& cell) {
        quint32 fg = cell.has(TerminalCell::DefaultFg) ? defaultFg : cell.fg;
        quint32 bg = cell.has(TerminalCell::DefaultBg) ? defaultBg : cell.bg;
        if (cell.has(TerminalCell::Reverse))
            std::swap(fg, bg);
        if (emulator.isSelected({ lineIndex, col }))
            bg = selectionBg;
        return std::pair(fg, bg);
    };

    // Backgrounds, in runs of one colour.
    for (int col = 0; col < cells.size();) {
        const quint32 bg = colours(col, cells.at(col)).second;
        int end = col + 1;
        while (end < cells.size() && colours(end, cells.at(end)).second == bg)
            ++end;
        if (bg != defaultBg)
            painter.fillRect(QRectF(col * cellWidth, y, (end - col) * cellWidth, cellHeight), rgb(bg));
        col = end;
    }
    // A selection that runs past the line's stored cells still shows as selected.
    if (const std::optional<TerminalRange>& selection = emulator.selection();
        selection && lineIndex >= selection->start.line && lineIndex <= selection->end.line) {
        const int from = qMax(int(cells.size()), lineIndex == selection->start.line ? selection->start.col : 0);
        const int to = lineIndex == selection->end.line ? selection->end.col : emulator.cols() - 1;
        if (to >= from)
            painter.fillRect(QRectF(from * cellWidth, y, (to - from + 1) * cellWidth, cellHeight), rgb(selectionBg));
    }

    // Text, in runs of one colour and font.
    const qreal baseline = y + m_ascent;
    QString run;
    int runStart = 0;
    quint32 runFg = 0;
    int runFont = -1;
    quint16 runLines = 0;
    const auto flush = [&](int endCol) {
        if (runFont < 0)
            return;
        painter.setPen(rgb(runFg));
        painter.setFont(m_fonts[runFont]);
        if (!run.trimmed().isEmpty())
            painter.drawText(QPointF(runStart * cellWidth, baseline), run);
        const qreal x = runStart * cellWidth;
        const qreal width = (endCol - runStart) * cellWidth;
        if (runLines & (TerminalCell::Underline | TerminalCell::DoubleUnderline)) {
            painter.fillRect(QRectF(x, baseline + 1, width, 1), rgb(runFg));
            if (runLines & TerminalCell::DoubleUnderline)
                painter.fillRect(QRectF(x, baseline + 3, width, 1), rgb(runFg));
        }
        if (runLines & TerminalCell::Strike)
            painter.fillRect(QRectF(x, y + cellHeight / 2, width, 1), rgb(runFg));
        run.clear();
        runFont = -1;
    };
    constexpr quint16 lineFlags = TerminalCell::Underline | TerminalCell::DoubleUnderline | TerminalCell::Strike;
    for (int col = 0; col < cells.size(); ++col) {
        const TerminalCell& cell = cells.at(col);
        if (cell.has(TerminalCell::WideTail))
            continue;
        const quint32 fg = colours(col, cell).first;
        const int font = fontIndex(cell);
        const quint16 lines = cell.flags & lineFlags;
        if (drawsInRun(cell)) {
            if (runFont >= 0 && (fg != runFg || font != runFont || lines != runLines))
                flush(col);
            if (runFont < 0) {
                runStart = col;
                runFg = fg;
                runFont = font;
                runLines = lines;
            }
            run += cell.ch == 0 ? QLatin1Char(' ') : QChar(char16_t(cell.ch));
            continue;
        }
        flush(col);
        if (!cell.has(TerminalCell::Cluster) && TerminalBoxDrawing::handles(cell.ch)) {
            // Whole pixels shared with the neighbouring cells, so lines run on without seams.
            const int left = int(std::floor(col * cellWidth));
            const int right = int(std::floor((col + 1) * cellWidth));
            const int top = int(std::floor(y));
            TerminalBoxDrawing::draw(painter, cell.ch, QRect(left, top, right - left, int(cellHeight)), rgb(fg));
            continue;
        }
        runStart = col;
        runFg = fg;
        runFont = font;
        runLines = lines;
        run = m_lineBuffer.text(col);
        flush(col + cell.width);
    }
    flush(int(cells.size()));

    if (cursorHere && cursorCol >= 0) {
        const TerminalCell cell = cursorCol < cells.size() ? cells.at(cursorCol) : TerminalCell();
        const auto [fg, bg] = cursorCol < cells.size() ? colours(cursorCol, cell) : std::pair(defaultFg, defaultBg);
        const QRectF box(cursorCol * cellWidth, y, cellWidth * qMax<int>(1, cell.width), cellHeight);
        switch (emulator.cursorShape()) {
        case TerminalEmulator::CursorShape::Block:
            if (m_focused) {
                painter.fillRect(box, rgb(fg));
                painter.setPen(rgb(bg));
                painter.setFont(m_fonts[fontIndex(cell)]);
                const QString text = m_lineBuffer.text(cursorCol);
                if (!text.isEmpty())
                    painter.drawText(QPointF(box.left(), baseline), text);
            } else {
                painter.setPen(rgb(fg));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
            }
            break;
        case TerminalEmulator::CursorShape::Underline:
            painter.fillRect(QRectF(box.left(), box.bottom() - 2, box.width(), 2), rgb(fg));
            break;
        case TerminalEmulator::CursorShape::Bar:
            painter.fillRect(QRectF(box.left(), box.top(), 2, box.height()), rgb(fg));
            break;
        }
    }
}

bool TerminalView::event(QEvent* event)
{
    // The application's appearance changed (a forced ancestor's comes as a PaletteChange).
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyAppearance();
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        const bool ctrlShift = (modifiers & Qt::ControlModifier) && (modifiers & Qt::ShiftModifier);
        const bool ctrlDigit = (modifiers & Qt::ControlModifier) && key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9;
        const bool own
            = key->key() == Qt::Key_C || key->key() == Qt::Key_V || key->key() == Qt::Key_F || key->key() == Qt::Key_L;
        // The shell needs Ctrl+K, Ctrl+N and the like; the application keeps Ctrl+Shift+<key> and Ctrl+<digit>.
        if ((!ctrlShift && !ctrlDigit) || (ctrlShift && own)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TerminalView::focusNextPrevChild(bool next)
{
    // Tab belongs to the shell (Ctrl+Tab leaves, in keyPressEvent); in the find bar it walks the bar.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && focus != this && isAncestorOf(focus))
        return QAbstractScrollArea::focusNextPrevChild(next);
    return false;
}

void TerminalView::focusOutside(bool next)
{
    // The rules Tab follows elsewhere: a control that takes Tab (itself or through its focus proxy), enabled and
    // shown; a compound control is entered from its own end.
    for (QWidget* at = next ? nextInFocusChain() : previousInFocusChain(); at && at != this;
         at = next ? at->nextInFocusChain() : at->previousInFocusChain()) {
        if (isAncestorOf(at) || at->window() != window())
            continue;
        QWidget* proxy = at->focusProxy();
        while (proxy && proxy->focusProxy())
            proxy = proxy->focusProxy();
        const QWidget* target = proxy ? proxy : at;
        const bool compound = proxy && (next ? proxy->isAncestorOf(at) : at->isAncestorOf(proxy));
        if (!compound && (target->focusPolicy() & Qt::TabFocus) && target->isEnabled() && at->isEnabled()
            && at->isVisibleTo(window())) {
            at->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void TerminalView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // The way out for the keyboard; also from the find bar, whose keys come here when it leaves them.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
            focusOutside(event->key() == Qt::Key_Tab && modifiers == Qt::ControlModifier);
            return;
        }
    }
    // Ctrl+<digit> is the application's (areas, tabs): back here, no shortcut took it, as none does while the window
    // is not active. It goes on to the screen around, never to the shell.
    if ((modifiers & Qt::ControlModifier) && event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) {
        event->ignore();
        return;
    }
    if (!m_terminal) {
        event->ignore();
        return;
    }
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        switch (event->key()) {
        case Qt::Key_C:
            copySelection();
            return;
        case Qt::Key_V:
            pasteClipboard();
            return;
        case Qt::Key_F:
            openFindBar();
            return;
        case Qt::Key_L:
            clearScrollback();
            return;
        default:
            break;
        }
    }
    if (modifiers == Qt::ShiftModifier && event->key() == Qt::Key_Insert) {
        pasteClipboard();
        return;
    }
    if (m_terminal->hasExited()) {
        // The child is gone: Enter starts it again, other keys have nobody to go to.
        if (modifiers == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            m_terminal->restart().logIfFailed("TerminalView.restart");
            inputSent();
        }
        return;
    }
    if (modifiers == Qt::ShiftModifier && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        const int page = qMax(1, m_terminal->emulator().rows() - 1);
        verticalScrollBar()->setValue(topLine() + (event->key() == Qt::Key_PageUp ? -page : page));
        return;
    }
    if (m_terminal->emulator().sendKey(event->key(), modifiers, event->text())) {
        inputSent();
        event->accept();
        return;
    }
    event->ignore();
}

void TerminalView::inputMethodEvent(QInputMethodEvent* event)
{
    if (m_terminal && !event->commitString().isEmpty()) {
        m_terminal->emulator().sendText(event->commitString());
        inputSent();
    }
    event->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (!m_terminal)
        return QAbstractScrollArea::inputMethodQuery(query);
    const TerminalEmulator& emulator = m_terminal->emulator();
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        const int row = emulator.scrollbackCount() + emulator.cursor().line - topLine();
        return QRectF(emulator.cursor().col * m_cell.width(), row * m_cell.height(), m_cell.width(), m_cell.height())
            .toRect();
    }
    case Qt::ImFont:
        return m_fonts[Regular];
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

TerminalPoint TerminalView::pointAt(const QPointF& position) const
{
    const int cols = m_terminal ? m_terminal->emulator().cols() : 1;
    const int lines = m_terminal ? m_terminal->emulator().lineCount() : 1;
    const int line = qBound(0, topLine() + int(std::floor(position.y() / m_cell.height())), qMax(0, lines - 1));
    const int col = qBound(0, int(std::floor(position.x() / m_cell.width())), cols - 1);
    return { line, col };
}

bool TerminalView::reportsMouse(const QMouseEvent* event) const
{
    // Shift keeps selection working inside programs that take the mouse, as in other terminals.
    return m_terminal && m_terminal->emulator().mouseReporting() && !(event->modifiers() & Qt::ShiftModifier);
}

namespace {
int vtermButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 0;
    }
}

Qt::KeyboardModifiers mouseModifiers(const QInputEvent* event)
{
    return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}
} // namespace

void TerminalView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (!m_terminal)
        return;
    TerminalEmulator& emulator = m_terminal->emulator();
    if (reportsMouse(event)) {
        const TerminalPoint point = pointAt(event->position());
        emulator.mouseMove(point.line - emulator.scrollbackCount(), point.col, mouseModifiers(event));
        if (const int button = vtermButton(event->button())) {
            emulator.mouseButton(button, true, mouseModifiers(event));
            m_mouseButtonsReported |= 1 << button;
        }
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QClipboard::Mode mode = clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard;
        const QString text = clipboard->text(mode);
        if (!text.isEmpty()) {
            emulator.paste(text);
            inputSent();
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_anchor = pointAt(event->position());
    m_selecting = true;
    m_dragged = false;
    const bool tripleClick = m_sinceDoubleClick.isValid()
        && m_sinceDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && (event->position() - m_doubleClickAt).manhattanLength() < 6;
    m_sinceDoubleClick.invalidate();
    if (tripleClick) {
        m_selectionMode = TerminalEmulator::SelectionMode::Line;
        emulator.select(m_anchor, m_anchor, m_selectionMode);
    } else {
        m_selectionMode = TerminalEmulator::SelectionMode::Character;
        emulator.clearSelection();
    }
    viewport()->update();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_terminal)
        return;
    if (reportsMouse(event) || event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    m_anchor = pointAt(event->position());
    m_selecting = true;
    m_dragged = true;
    m_selectionMode = TerminalEmulator::SelectionMode::Word;
    m_terminal->emulator().select(m_anchor, m_anchor, m_selectionMode);
    m_sinceDoubleClick.start();
    m_doubleClickAt = event->position();
    viewport()->update();
}

void TerminalView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_terminal)
        return;
    TerminalEmulator& emulator = m_terminal->emulator();
    if (reportsMouse(event)) {
        const TerminalPoint point = pointAt(event->position());
        emulator.mouseMove(point.line - emulator.scrollbackCount(), point.col, mouseModifiers(event));
        return;
    }
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragging above or below the text scrolls it.
    if (event->position().y() < 0)
        verticalScrollBar()->setValue(topLine() - 1);
    else if (event->position().y() > viewport()->height())
        verticalScrollBar()->setValue(topLine() + 1);
    const TerminalPoint extent = pointAt(event->position());
    if (extent == m_anchor && !m_dragged)
        return;
    m_dragged = true;
    emulator.select(m_anchor, extent, m_selectionMode);
    viewport()->update();
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_terminal)
        return;
    TerminalEmulator& emulator = m_terminal->emulator();
    if (const int button = vtermButton(event->button()); button && (m_mouseButtonsReported & (1 << button))) {
        m_mouseButtonsReported &= ~(1 << button);
        emulator.mouseButton(button, false, mouseModifiers(event));
        return;
    }
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    // What is selected is offered as the primary selection, for a middle click anywhere.
    if (m_dragged)
        offerSelection();
}

void TerminalView::wheelEvent(QWheelEvent* event)
{
    if (!m_terminal)
        return;
    event->accept();
    TerminalEmulator& emulator = m_terminal->emulator();
    // Touchpads send pixel steps or small parts of a notch: they add up until they make whole lines. A notch of a
    // mouse wheel is wheelLines lines.
    const qreal lines = !event->pixelDelta().isNull() ? event->pixelDelta().y() / m_cell.height()
                                                      : event->angleDelta().y() / 120.0 * wheelLines;
    if (lines == 0)
        return;
    if ((lines > 0) != (m_wheelLines > 0))
        m_wheelLines = 0; // turned back: what was left over belongs to the other way
    m_wheelLines += lines;
    const bool reports = emulator.mouseReporting() && !(event->modifiers() & Qt::ShiftModifier);
    // A program that takes the mouse gets a wheel report per notch's worth of lines.
    const int unit = reports ? wheelLines : 1;
    const int steps = int(m_wheelLines / unit);
    if (steps == 0)
        return;
    m_wheelLines -= steps * unit;
    const bool up = steps > 0;
    if (reports) {
        const TerminalPoint point = pointAt(event->position());
        emulator.mouseMove(point.line - emulator.scrollbackCount(), point.col, mouseModifiers(event));
        for (int i = 0; i < qAbs(steps); ++i)
            emulator.mouseButton(up ? 4 : 5, true, mouseModifiers(event));
    } else if (emulator.altScreen()) {
        // A full-screen program has no scroll-back: the wheel moves it by lines, as arrow keys do.
        for (int i = 0; i < qAbs(steps); ++i)
            emulator.sendKey(up ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier, QString());
    } else {
        verticalScrollBar()->setValue(topLine() - steps);
    }
}

void TerminalView::contextMenuEvent(QContextMenuEvent* event)
{
    // A program that takes the mouse gets the right button; Shift opens the menu there, as for selecting.
    if (m_terminal && m_terminal->emulator().mouseReporting() && !(event->modifiers() & Qt::ShiftModifier)) {
        event->ignore();
        return;
    }
    event->accept();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A popup takes the application's palette, while the style fills it in the appearance of where it opens (a
    // session's frame is dark in both): its text takes that appearance too, or it was dark on dark in a light one.
    menu->setPalette(QorvTheme::paletteFor(QorvTheme::appearanceOf(this)));
    const bool selected = m_terminal && !m_terminal->emulator().selectedText().isEmpty();
    QAction* copy = menu->addAction(QStringLiteral("Copy"), this, &TerminalView::copySelection);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copy->setEnabled(selected);
    QAction* paste = menu->addAction(QStringLiteral("Paste"), this, &TerminalView::pasteClipboard);
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    paste->setEnabled(m_terminal && m_terminal->isRunning()
                      && !QGuiApplication::clipboard()->text(QClipboard::Clipboard).isEmpty());
    menu->addAction(QStringLiteral("Select All"), this, &TerminalView::selectAll)->setEnabled(m_terminal);
    menu->addSeparator();
    QAction* find = menu->addAction(QStringLiteral("Find\u2026"), this, &TerminalView::openFindBar);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    QAction* clear = menu->addAction(QStringLiteral("Clear Scroll-back"), this, &TerminalView::clearScrollback);
    clear->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    clear->setEnabled(m_terminal && m_terminal->emulator().scrollbackCount() > 0);
    // Tab is the shell's: the menu shows the keys that leave.
    menu->addSeparator();
    menu->addAction(QStringLiteral("Focus Next Control"), this, [this] { focusOutside(true); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    menu->addAction(QStringLiteral("Focus Previous Control"), this, [this] { focusOutside(false); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab));
    menu->popup(event->globalPos());
}

void TerminalView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    setFocusRing(event->reason() != Qt::MouseFocusReason);
    m_focused = true;
    if (m_terminal)
        m_terminal->emulator().focusChanged(true);
    viewport()->update();
}

void TerminalView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    setFocusRing(false);
    m_focused = false;
    if (m_terminal)
        m_terminal->emulator().focusChanged(false);
    viewport()->update();
}

void TerminalView::setFocusRing(bool shown)
{
    if (shown == m_focusRing)
        return;
    m_focusRing = shown;
    emit focusRingChanged();
}

void TerminalView::copySelection()
{
    if (!m_terminal)
        return;
    const QString text = m_terminal->emulator().selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void TerminalView::selectAll()
{
    if (!m_terminal)
        return;
    TerminalEmulator& emulator = m_terminal->emulator();
    emulator.selectRange({ { 0, 0 }, { emulator.lineCount() - 1, emulator.cols() - 1 } });
    offerSelection();
    viewport()->update();
}

void TerminalView::clearScrollback()
{
    if (!m_terminal)
        return;
    m_terminal->emulator().clearScrollback();
    m_follow = true;
    frame();
    viewport()->update();
}

void TerminalView::offerSelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = m_terminal ? m_terminal->emulator().selectedText() : QString();
    if (!text.isEmpty() && clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
}

QStringList TerminalView::visibleLines() const
{
    QStringList lines;
    if (!m_terminal)
        return lines;
    const TerminalEmulator& emulator = m_terminal->emulator();
    const int top = topLine();
    for (int line = top; line < top + emulator.rows() && line < emulator.lineCount(); ++line)
        lines << emulator.lineText(line);
    return lines;
}

void TerminalView::pasteClipboard()
{
    if (!m_terminal)
        return;
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.isEmpty())
        return;
    m_terminal->emulator().paste(text);
    inputSent();
}

void TerminalView::openFindBar()
{
    const QSize bar = m_findBar->sizeHint();
    m_findBar->setGeometry(viewport()->width() - bar.width() - 12, 8, bar.width(), bar.height());
    m_findBar->open();
}

void TerminalView::search(const QString& text, bool backwards)
{
    if (!m_terminal)
        return;
    TerminalEmulator& emulator = m_terminal->emulator();
    if (text.isEmpty()) {
        emulator.clearSelection();
        m_findBar->setFound(true);
        viewport()->update();
        return;
    }
    // From the current match, else from the end of the output.
    TerminalPoint from { emulator.lineCount() - 1, emulator.cols() };
    if (const std::optional<TerminalRange>& selection = emulator.selection())
        from = selection->start;
    else if (!backwards)
        from = { topLine(), -1 };
    const std::optional<TerminalRange> match = emulator.find(text, from, backwards);
    m_findBar->setFound(match.has_value());
    if (match)
        showRange(*match);
}

void TerminalView::showRange(const TerminalRange& range)
{
    m_terminal->emulator().selectRange(range);
    const int rows = m_terminal->emulator().rows();
    if (range.start.line < topLine() || range.start.line >= topLine() + rows)
        verticalScrollBar()->setValue(range.start.line - rows / 2);
    viewport()->update();
}
