#include "terminal/TerminalTranscriptBuffer.h"

#include "base/Graphemes.h"

#include <QMutexLocker>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

void TerminalTranscriptBuffer::record(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return;
    // Of a chunk far larger than the transcript only its end can be kept: a flood is cleaned by the window, which
    // leaves room for the control sequences that cleaning drops.
    const qsizetype window = qsizetype(maxCharacters) * 4;
    append(clean(text.size() > window ? text.right(window) : text));
}

void TerminalTranscriptBuffer::append(const QString& text)
{
    if (text.isEmpty())
        return;
    QMutexLocker locker(&m_lock);
    if (text.size() >= maxCharacters)
        m_text = Graphemes::suffix(text, maxCharacters);
    else
        m_text += text;
    if (m_text.size() > maxCharacters)
        m_text = Graphemes::suffix(m_text, maxCharacters);
}

QString TerminalTranscriptBuffer::snapshot(int wanted) const
{
    QMutexLocker locker(&m_lock);
    const qsizetype limit = qMax(wanted, snapshotFloor);
    return Graphemes::suffix(m_text, limit).trimmed();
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
