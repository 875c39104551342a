#include "terminal/TerminalAccessible.h"

#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalView.h"

#include <QAccessibleEvent>
#include <QScrollBar>

namespace {
QAccessibleInterface* makeInterface(const QString& className, QObject* object)
{
    if (className != QLatin1String("TerminalView"))
        return nullptr;
    if (auto* view = qobject_cast<TerminalView*>(object))
        return new TerminalAccessible(view);
    return nullptr;
}

bool isWordCharacter(QChar ch)
{
    return ch.isLetterOrNumber() || ch.isMark() || ch == QLatin1Char('_');
}
} // namespace

TerminalAccessible::TerminalAccessible(TerminalView* view)
    : QAccessibleWidget(view, QAccessible::Terminal)
{
}

void TerminalAccessible::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&makeInterface);
}

void TerminalAccessible::screenChanged(TerminalView* view)
{
    QAccessibleEvent changed(view, QAccessible::VisibleDataChanged);
    QAccessible::updateAccessibility(&changed);
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view)) {
        if (QAccessibleTextInterface* text = face->textInterface()) {
            QAccessibleTextCursorEvent cursor(view, text->cursorPosition());
            QAccessible::updateAccessibility(&cursor);
        }
    }
}

TerminalView* TerminalAccessible::view() const
{
    return static_cast<TerminalView*>(widget());
}

void* TerminalAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString TerminalAccessible::text(QAccessible::Text type) const
{
    const QString text = QAccessibleWidget::text(type);
    if (type == QAccessible::Name && text.isEmpty())
        return QStringLiteral("Terminal");
    return text;
}

TerminalAccessible::Text TerminalAccessible::shown() const
{
    Text text;
    text.lines = view()->visibleLines();
    int start = 0;
    for (const QString& line : std::as_const(text.lines)) {
        text.starts << start;
        start += int(line.size()) + 1;
    }
    text.joined = text.lines.join(QLatin1Char('\n'));
    return text;
}

std::pair<int, int> TerminalAccessible::Text::place(int offset) const
{
    if (lines.isEmpty())
        return { 0, 0 };
    offset = qBound(0, offset, int(joined.size()));
    int line = int(starts.size()) - 1;
    while (line > 0 && starts.at(line) > offset)
        --line;
    return { line, qMin(offset - starts.at(line), int(lines.at(line).size())) };
}

void TerminalAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
    LocalProcessTerminal* terminal = view()->terminal();
    if (selectionIndex != 0 || !terminal || !terminal->emulator().selection())
        return;
    const TerminalRange range = *terminal->emulator().selection();
    const Text text = shown();
    const int top = view()->topLine();
    const auto offsetOf = [&](TerminalPoint point, bool end) {
        const int row = point.line - top;
        if (row < 0)
            return 0;
        if (row >= text.lines.size())
            return int(text.joined.size());
        return text.starts.at(row) + qMin(point.col + (end ? 1 : 0), int(text.lines.at(row).size()));
    };
    *startOffset = offsetOf(range.start, false);
    *endOffset = offsetOf(range.end, true);
}

int TerminalAccessible::selectionCount() const
{
    int start = 0;
    int end = 0;
    selection(0, &start, &end);
    return end > start ? 1 : 0;
}

void TerminalAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void TerminalAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0 || !view()->terminal())
        return;
    view()->terminal()->emulator().clearSelection();
    view()->viewport()->update();
}

void TerminalAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    LocalProcessTerminal* terminal = view()->terminal();
    if (selectionIndex != 0 || !terminal)
        return;
    if (endOffset <= startOffset) {
        removeSelection(0);
        return;
    }
    const Text text = shown();
    const int top = view()->topLine();
    const auto [startLine, startCol] = text.place(startOffset);
    const auto [endLine, endCol] = text.place(endOffset - 1);
    terminal->emulator().selectRange({ { top + startLine, startCol }, { top + endLine, endCol } });
    view()->viewport()->update();
}

int TerminalAccessible::cursorPosition() const
{
    LocalProcessTerminal* terminal = view()->terminal();
    if (!terminal)
        return 0;
    const TerminalEmulator& emulator = terminal->emulator();
    const Text text = shown();
    const int row = emulator.scrollbackCount() + emulator.cursor().line - view()->topLine();
    if (row < 0)
        return 0;
    if (row >= text.lines.size())
        return int(text.joined.size());
    // The cursor may stand past the end of what its line holds.
    return text.starts.at(row) + qMin(emulator.cursor().col, int(text.lines.at(row).size()));
}

void TerminalAccessible::setCursorPosition(int)
{
    // The cursor belongs to the program in the terminal.
}

QString TerminalAccessible::text(int startOffset, int endOffset) const
{
    const QString joined = shown().joined;
    startOffset = qBound(0, startOffset, int(joined.size()));
    endOffset = qBound(startOffset, endOffset, int(joined.size()));
    return joined.mid(startOffset, endOffset - startOffset);
}

QString TerminalAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const
{
    const Text text = shown();
    const int size = int(text.joined.size());
    *startOffset = 0;
    *endOffset = 0;
    if (offset == -2)
        offset = cursorPosition();
    if (offset < 0 || offset > size || (offset == size && boundaryType == QAccessible::CharBoundary))
        return {};
    int start = offset;
    int end = offset;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        end = offset + 1;
        break;
    case QAccessible::WordBoundary:
        if (offset < size && isWordCharacter(text.joined.at(offset))) {
            while (start > 0 && isWordCharacter(text.joined.at(start - 1)))
                --start;
            while (end < size && isWordCharacter(text.joined.at(end)))
                ++end;
        } else {
            end = qMin(size, offset + 1);
        }
        break;
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary: {
        const int line = text.place(offset).first;
        start = text.starts.value(line);
        // A line ends after its line feed, as in other text views.
        end = qMin(size, start + int(text.lines.value(line).size()) + 1);
        break;
    }
    case QAccessible::NoBoundary:
        start = 0;
        end = size;
        break;
    }
    *startOffset = start;
    *endOffset = end;
    return text.joined.mid(start, end - start);
}

QString TerminalAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                             int* endOffset) const
{
    int start = 0;
    int end = 0;
    textAtOffset(offset, boundaryType, &start, &end);
    if (start <= 0) {
        *startOffset = 0;
        *endOffset = 0;
        return {};
    }
    return textAtOffset(start - 1, boundaryType, startOffset, endOffset);
}

QString TerminalAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const
{
    int start = 0;
    int end = 0;
    textAtOffset(offset, boundaryType, &start, &end);
    if (end >= characterCount()) {
        *startOffset = characterCount();
        *endOffset = characterCount();
        return {};
    }
    return textAtOffset(end, boundaryType, startOffset, endOffset);
}

int TerminalAccessible::characterCount() const
{
    return int(shown().joined.size());
}

QRect TerminalAccessible::characterRect(int offset) const
{
    const auto [line, col] = shown().place(offset);
    const QSizeF cell = view()->cellSize();
    const QPoint topLeft = view()->viewport()->mapToGlobal(QPointF(col * cell.width(), line * cell.height())).toPoint();
    return QRect(topLeft, cell.toSize());
}

int TerminalAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPointF local = view()->viewport()->mapFromGlobal(QPointF(point));
    if (!view()->viewport()->rect().contains(local.toPoint()))
        return -1;
    const QSizeF cell = view()->cellSize();
    const Text text = shown();
    const int row = int(local.y() / cell.height());
    if (row >= text.lines.size())
        return -1;
    return text.starts.at(row) + qMin(int(local.x() / cell.width()), int(text.lines.at(row).size()));
}

void TerminalAccessible::scrollToSubstring(int, int)
{
    // The text is what the view shows: it is on screen already.
}

QString TerminalAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}
