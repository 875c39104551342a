#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Cuts an engine's standard output into lines at the line feed byte. It works on bytes, so a character whose bytes
// arrive in two reads is whole again before its line is decoded. An unfinished last line waits for the next read; a
// line that grows beyond the limit is dropped up to its line feed, so one runaway line cannot exhaust memory.
class EngineLineSplitter final
{
public:
    static constexpr qsizetype defaultMaxLineBytes = 16 * 1024 * 1024;

    explicit EngineLineSplitter(qsizetype maxLineBytes = defaultMaxLineBytes);

    // The lines this chunk completes, in order, without their line feed.
    QList<QByteArray> feed(QByteArrayView chunk);
    // How many over-long lines were dropped since the last call.
    int takeDroppedLines();
    qsizetype pendingBytes() const { return m_pending.size(); }

private:
    qsizetype m_maxLineBytes;
    QByteArray m_pending;
    // Inside a line that was already dropped: skip to its line feed.
    bool m_discarding = false;
    int m_droppedLines = 0;
};
