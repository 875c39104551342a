#pragma once

#include <QAccessibleWidget>

class TerminalView;

// What a screen reader reads of a TerminalView: the lines it shows as one text, the line at the cursor, the selection.
// Offsets count the characters of that text, lines joined by line feeds. The cursor is the program's: a screen reader
// cannot move it.
class TerminalAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TerminalAccessible(TerminalView* view);

    // Makes every TerminalView answer with this interface (once per process).
    static void install();
    // Tells an active screen reader that the text or the cursor changed.
    static void screenChanged(TerminalView* view);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    TerminalView* view() const;
    // The shown lines and the offset each one starts at.
    struct Text
    {
        QStringList lines;
        QList<int> starts;
        QString joined;
        // The line and the character in it of `offset`, clamped to the text.
        std::pair<int, int> place(int offset) const;
    };
    Text shown() const;
};
