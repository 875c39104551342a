#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

// The last 24,000 characters (UTF-16 code units, cut at a grapheme boundary: one grapheme may carry any number of
// combining marks, so a count of graphemes bounds nothing) of what one shell printed (typed text as the terminal
// echoed it), cleaned of terminal control sequences, for snapshots that assistant packets, work items and memory
// entries quote.
//
// Contract: every call may come from any thread; each holds the buffer's lock for its whole run.
class TerminalTranscriptBuffer final
{
public:
    static constexpr int maxCharacters = 24000;
    // A snapshot has at least this many characters when the transcript holds them.
    static constexpr int snapshotFloor = 500;

    // Decodes one chunk of bytes as UTF-8 and appends it cleaned; a chunk that is not valid UTF-8 on its own (a
    // character split between two reads) is left out.
    void record(const QByteArray& bytes);
    // Appends text as it stands, keeping only the last maxCharacters characters.
    void append(const QString& text);
    // The last max(wanted, 500) characters, trimmed of white space and line breaks at both ends.
    QString snapshot(int wanted) const;

    // One chunk without control sequences, with no state carried between chunks: ESC and everything after it up to
    // the first letter (any script) or "~" is dropped, so are BS, BEL and NUL, and a space followed by a lone CR (how
    // a line editor wraps a long line); everything else stays (CR, LF, tab and DEL too).
    static QString clean(const QString& chunk);

private:
    mutable QMutex m_lock;
    QString m_text;
};
