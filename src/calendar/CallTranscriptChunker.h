#pragma once

#include <QString>
#include <QStringList>

// Cuts a long call transcript into segments of at most a number of user-perceived characters, at the most natural
// boundary that keeps each one under the limit: between speaker turns, then between lines of a turn, then between
// sentences, then between words, and only as a last resort inside a word. Neighbouring pieces are packed together up
// to the limit (turns joined by an empty line, lines by a line break, sentences and words by a space).
class CallTranscriptChunker final
{
public:
    CallTranscriptChunker() = delete;

    // `maxCharacters` must be positive.
    static QStringList chunks(const QString& text, int maxCharacters);
};
