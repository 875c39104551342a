#pragma once

#include <QString>

#include <functional>

// The record of one shell that assistant packets, work items and memory entries quote: the text of its terminal's
// lines as they are finally shown, scroll-back and screen (LocalProcessTerminal::recordText), so that a line edited in
// place or written across by other output reads whole, and no control sequence (a window title among them) reaches
// it. What an earlier terminal of the same shell showed stays before it. At most the last 24,000 characters (UTF-16
// code units), from the start of a line where one begins within them, else from a grapheme boundary.
//
// Contract: GUI thread (the source reads the terminal's screen).
class TerminalTranscriptBuffer final
{
public:
    static constexpr int maxCharacters = 24000;
    // A snapshot has at least this many characters when the record holds them.
    static constexpr int snapshotFloor = 500;

    // The text a terminal shows, whole lines of it, at least the last `limit` characters when it has them.
    using Source = std::function<QString(qsizetype limit)>;

    // Reads `source` from now on (none: no terminal); what the one read until now shows is kept as earlier text.
    void follow(Source source);
    // Appends text to the earlier text, keeping only the last maxCharacters.
    void append(const QString& text);
    // The last max(wanted, 500) characters, trimmed of white space and line breaks at both ends.
    QString snapshot(int wanted) const;
    // What every exit quotes: the whole record masked, then its last `characters` (maskedTail below).
    QString maskedSnapshot(int characters) const;

    // `text` masked as a whole (Redaction), then its last `characters` from the start of a line, trimmed: a window
    // that began inside a line could leave a secret's value without the name or command that made it one. A line
    // longer than the window is cut inside, after the masking saw it whole, so that its tail stays.
    static QString maskedTail(const QString& text, qsizetype characters);
    // The last `characters` of `text`, from the start of a line where one begins within them.
    static QString tailFromLineStart(const QString& text, qsizetype characters);

private:
    QString text(qsizetype limit) const;

    Source m_source;
    QString m_earlier;
};
