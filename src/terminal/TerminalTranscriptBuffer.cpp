#include "terminal/TerminalTranscriptBuffer.h"

#include "base/Graphemes.h"

#include <QMutexLocker>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace {
// A cluster is rarely more than a few code units: the last `keep` clusters of a text lie in its last `keep` * 8.
constexpr qsizetype unitsPerCluster = 8;

// The position in `text` after which its last `keep` clusters begin (0 when it has no more than that).
qsizetype startOfLast(const QString& text, qsizetype keep)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype counted = 0;
    while (counted < keep && finder.toPreviousBoundary() > 0)
        ++counted;
    return counted < keep ? 0 : finder.position();
}

// The last `keep` clusters of `text`. A long text is first cut to a window of its end that surely holds them, so
// a flood of output costs the window, not the whole chunk; a cluster is rarely more than a few code units.
QString lastClusters(const QString& text, qsizetype keep)
{
    const qsizetype window = keep * unitsPerCluster;
    if (text.size() > window) {
        const QString tail = text.right(window);
        // The window's first cluster may be cut; with more than `keep` clusters in it, that one is not kept.
        if (Graphemes::count(tail) > keep)
            return tail.mid(startOfLast(tail, keep));
    }
    return text.mid(startOfLast(text, keep));
}
} // namespace

void TerminalTranscriptBuffer::record(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return;
    // Of a chunk far larger than the transcript only its end can be kept: a flood is cleaned by the window.
    const qsizetype window = qsizetype(maxCharacters) * unitsPerCluster;
    append(clean(text.size() > window ? text.right(window) : text));
}

void TerminalTranscriptBuffer::append(const QString& text)
{
    if (text.isEmpty())
        return;
    QMutexLocker locker(&m_lock);
    // The joint may merge two clusters into one (CR then LF, a letter then a combining mark).
    const QString before = m_text.right(unitsPerCluster);
    const QString after = text.left(unitsPerCluster);
    const bool merged
        = !before.isEmpty() && Graphemes::count(before + after) < Graphemes::count(before) + Graphemes::count(after);
    m_text += text;
    m_count += Graphemes::count(text) - (merged ? 1 : 0);
    if (m_count > maxCharacters) {
        m_text = lastClusters(m_text, maxCharacters);
        m_count = maxCharacters;
    }
}

QString TerminalTranscriptBuffer::snapshot(int maxCharacters) const
{
    QMutexLocker locker(&m_lock);
    const qsizetype limit = qMax(maxCharacters, snapshotFloor);
    const QString last = m_count <= limit ? m_text : lastClusters(m_text, limit);
    return last.trimmed();
}

QString TerminalTranscriptBuffer::clean(const QString& chunk)
{
    QString out;
    out.reserve(chunk.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, chunk);
    bool inEscape = false;
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; start = end, end = finder.toNextBoundary()) {
        const char32_t first = chunk.at(start).isHighSurrogate() && start + 1 < end
            ? QChar::surrogateToUcs4(chunk.at(start), chunk.at(start + 1))
            : chunk.at(start).unicode();
        if (inEscape) {
            if (QChar::isLetter(first) || first == U'~')
                inEscape = false;
            continue;
        }
        if (first == 0x1b) {
            inEscape = true;
            continue;
        }
        if (first == 0x08 || first == 0x07 || first == 0x00)
            continue;
        // A line editor wraps a long line at the terminal's edge with a space and a lone CR: the line goes on, and a
        // token typed across the edge stays whole (CR LF is one cluster, so a lone CR here is no line end).
        if (first == U'\r' && end - start == 1 && out.endsWith(QLatin1Char(' '))) {
            out.chop(1);
            continue;
        }
        out += QStringView(chunk).mid(start, end - start);
    }
    return out;
}
