#include "terminal/TerminalTranscriptBuffer.h"

#include "base/Graphemes.h"
#include "base/Redaction.h"

void TerminalTranscriptBuffer::follow(Source source)
{
    if (m_source) {
        const QString shown = m_source(maxCharacters);
        if (!shown.isEmpty())
            append(shown + u'\n');
    }
    m_source = std::move(source);
}

void TerminalTranscriptBuffer::append(const QString& text)
{
    if (text.isEmpty())
        return;
    m_earlier = tailFromLineStart(m_earlier + text, maxCharacters);
}

QString TerminalTranscriptBuffer::text(qsizetype limit) const
{
    limit = qMin<qsizetype>(limit, maxCharacters);
    const QString shown = m_source ? m_source(limit) : QString();
    if (m_earlier.isEmpty())
        return tailFromLineStart(shown, maxCharacters);
    if (shown.isEmpty())
        return m_earlier;
    const QString joined = m_earlier.endsWith(u'\n') ? m_earlier + shown : m_earlier + u'\n' + shown;
    return tailFromLineStart(joined, maxCharacters);
}

QString TerminalTranscriptBuffer::snapshot(int wanted) const
{
    const qsizetype limit = qMax(wanted, snapshotFloor);
    return Graphemes::suffix(text(limit), limit).trimmed();
}

QString TerminalTranscriptBuffer::maskedSnapshot(int characters) const
{
    return maskedTail(text(maxCharacters), characters);
}

QString TerminalTranscriptBuffer::maskedTail(const QString& text, qsizetype characters)
{
    const QString masked = Redaction::mask(text);
    if (masked.size() <= characters)
        return masked.trimmed();
    // A line longer than the whole window keeps its tail: starting after it would leave little but the prompt, and
    // the masking saw it whole.
    const qsizetype from = masked.size() - characters;
    const qsizetype lineStart = masked.lastIndexOf(u'\n', from - 1) + 1;
    const qsizetype lineEnd = masked.indexOf(u'\n', from);
    const qsizetype lineLength = (lineEnd < 0 ? masked.size() : lineEnd) - lineStart;
    if (lineLength > characters)
        return Graphemes::suffix(masked, characters).trimmed();
    return tailFromLineStart(masked, characters).trimmed();
}

QString TerminalTranscriptBuffer::tailFromLineStart(const QString& text, qsizetype characters)
{
    if (text.size() <= characters)
        return text;
    const qsizetype from = text.size() - characters;
    if (text.at(from - 1) == u'\n')
        return text.mid(from);
    const qsizetype lineEnd = text.indexOf(u'\n', from);
    if (lineEnd >= 0 && lineEnd + 1 < text.size())
        return text.mid(lineEnd + 1);
    return Graphemes::suffix(text, characters);
}
