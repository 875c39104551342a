#pragma once

#include <QByteArray>
#include <QStringList>

#include <deque>

struct TerminalCell;
struct TerminalLine;

// The lines that left the top of a terminal's main screen, oldest first, kept compact: each line is one block of
// bytes holding its characters (one byte each when all of them fit, four otherwise) and its runs of equal colours and
// attributes, so that a line of plain text costs a few bytes per character instead of a full cell each. The store
// keeps at most `lineLimit` lines and about `byteBudget` bytes of them, whichever is reached first, by dropping the
// oldest lines.
class TerminalScrollback final
{
public:
    TerminalScrollback(int lineLimit, qsizetype byteBudget);

    int size() const { return int(m_lines.size()); }
    bool empty() const { return m_lines.empty(); }
    void clear();
    // What the kept lines cost in memory, their bookkeeping included.
    qsizetype bytes() const { return m_bytes; }

    // Appends the first `used` cells of `line`; returns how many of the oldest lines were dropped to make room.
    int push(const TerminalLine& line, int used);
    // Line `index` (0 is the oldest), its storage reused.
    void read(int index, TerminalLine& out) const;
    // Takes the newest line back; false when there is none.
    bool popBack(TerminalLine& out);

private:
    struct Entry
    {
        QByteArray packed;
        QStringList clusters;
    };

    static qsizetype costOf(const Entry& entry);
    static void unpack(const Entry& entry, TerminalLine& out);
    void dropFront();

    int m_lineLimit;
    qsizetype m_byteBudget;
    qsizetype m_bytes = 0;
    std::deque<Entry> m_lines;
};
