#include "terminal/TerminalScrollback.h"

#include "terminal/TerminalEmulator.h"

#include <cstring>

namespace {
// A packed line: a header (cells: u16, runs: u16, four-byte characters: u8), one run per stretch of cells with equal
// attributes (length: u16, fg: u32, bg: u32, flags: u16, width: u8), then the characters.
constexpr qsizetype headerBytes = 5;
constexpr qsizetype runBytes = 13;
// What a kept line costs beyond its bytes: the deque's entry, and the allocations behind the byte block and the
// cluster list.
constexpr qsizetype entryOverhead = qsizetype(sizeof(QByteArray) + sizeof(QStringList)) + 2 * 32;

bool sameLook(const TerminalCell& a, const TerminalCell& b)
{
    return a.fg == b.fg && a.bg == b.bg && a.flags == b.flags && a.width == b.width;
}

template<class T> void put(char*& at, T value)
{
    std::memcpy(at, &value, sizeof value);
    at += sizeof value;
}

template<class T> T take(const char*& at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}
} // namespace

TerminalScrollback::TerminalScrollback(int lineLimit, qsizetype byteBudget)
    : m_lineLimit(lineLimit)
    , m_byteBudget(byteBudget)
{
}

void TerminalScrollback::clear()
{
    m_lines.clear();
    m_bytes = 0;
}

qsizetype TerminalScrollback::costOf(const Entry& entry)
{
    qsizetype cost = entryOverhead + entry.packed.size();
    for (const QString& cluster : entry.clusters)
        cost += 32 + cluster.size() * qsizetype(sizeof(QChar));
    return cost;
}

int TerminalScrollback::push(const TerminalLine& line, int used)
{
    used = qBound(0, used, int(qMin<qsizetype>(line.cells.size(), 0xffff)));
    const TerminalCell* cells = line.cells.constData();
    int runs = 0;
    bool wideText = false;
    for (int col = 0; col < used; ++col) {
        if (col == 0 || !sameLook(cells[col], cells[col - 1]))
            ++runs;
        wideText = wideText || cells[col].ch > 0xff;
    }
    Entry entry;
    entry.packed.resize(headerBytes + runs * runBytes + used * (wideText ? 4 : 1));
    char* at = entry.packed.data();
    put(at, quint16(used));
    put(at, quint16(runs));
    put(at, quint8(wideText ? 1 : 0));
    for (int col = 0; col < used;) {
        int end = col + 1;
        while (end < used && sameLook(cells[end], cells[col]))
            ++end;
        put(at, quint16(end - col));
        put(at, quint32(cells[col].fg));
        put(at, quint32(cells[col].bg));
        put(at, quint16(cells[col].flags));
        put(at, quint8(cells[col].width));
        col = end;
    }
    for (int col = 0; col < used; ++col) {
        if (wideText)
            put(at, quint32(cells[col].ch));
        else
            put(at, quint8(cells[col].ch));
    }
    entry.clusters = line.clusters;

    m_bytes += costOf(entry);
    m_lines.push_back(std::move(entry));
    int dropped = 0;
    // The newest line always stays, even alone over the budget.
    while (m_lines.size() > 1 && (int(m_lines.size()) > m_lineLimit || m_bytes > m_byteBudget)) {
        dropFront();
        ++dropped;
    }
    return dropped;
}

void TerminalScrollback::dropFront()
{
    m_bytes -= costOf(m_lines.front());
    m_lines.pop_front();
}

void TerminalScrollback::unpack(const Entry& entry, TerminalLine& out)
{
    const char* at = entry.packed.constData();
    const int cells = take<quint16>(at);
    const int runs = take<quint16>(at);
    const bool wideText = take<quint8>(at) != 0;
    out.cells.resize(cells);
    TerminalCell* cell = out.cells.data();
    const char* text = at + runs * runBytes;
    for (int run = 0; run < runs; ++run) {
        TerminalCell look;
        const int length = take<quint16>(at);
        look.fg = take<quint32>(at);
        look.bg = take<quint32>(at);
        look.flags = take<quint16>(at);
        look.width = take<quint8>(at);
        for (int i = 0; i < length; ++i, ++cell) {
            *cell = look;
            cell->ch = wideText ? char32_t(take<quint32>(text)) : char32_t(take<quint8>(text));
        }
    }
    out.clusters = entry.clusters;
}

void TerminalScrollback::read(int index, TerminalLine& out) const
{
    if (index < 0 || index >= size()) {
        out.cells.clear();
        out.clusters.clear();
        return;
    }
    unpack(m_lines[size_t(index)], out);
}

bool TerminalScrollback::popBack(TerminalLine& out)
{
    if (m_lines.empty())
        return false;
    unpack(m_lines.back(), out);
    m_bytes -= costOf(m_lines.back());
    m_lines.pop_back();
    return true;
}
