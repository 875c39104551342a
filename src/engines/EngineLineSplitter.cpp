#include "engines/EngineLineSplitter.h"

#include <utility>

EngineLineSplitter::EngineLineSplitter(qsizetype maxLineBytes)
    : m_maxLineBytes(maxLineBytes)
{
}

QList<QByteArray> EngineLineSplitter::feed(QByteArrayView chunk)
{
    QList<QByteArray> lines;
    while (!chunk.isEmpty()) {
        const qsizetype end = chunk.indexOf('\n');
        const QByteArrayView piece = end < 0 ? chunk : chunk.first(end);
        if (!m_discarding) {
            if (m_pending.size() + piece.size() > m_maxLineBytes) {
                m_pending.clear();
                m_discarding = true;
                ++m_droppedLines;
            } else {
                m_pending.append(piece);
            }
        }
        if (end < 0)
            break;
        if (!m_discarding)
            lines << std::exchange(m_pending, QByteArray());
        m_discarding = false;
        chunk = chunk.sliced(end + 1);
    }
    return lines;
}

int EngineLineSplitter::takeDroppedLines()
{
    return std::exchange(m_droppedLines, 0);
}
