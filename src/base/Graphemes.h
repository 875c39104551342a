#pragma once

#include <QString>

// Text as the user sees it: counted and cut in grapheme clusters, so an accent or an emoji is never split.
class Graphemes final
{
public:
    Graphemes() = delete;

    // What a label of a few lines shows of a text that may be huge (a message of megabytes): a label lays out all the
    // text it holds, at every layout pass.
    static constexpr qsizetype previewLength = 500;

    // The first `count` user-perceived characters of `text` (all of it when it has fewer).
    static QString left(const QString& text, qsizetype count);
    // The first previewLength of them.
    static QString preview(const QString& text) { return left(text, previewLength); }
    static qsizetype count(const QString& text);
};
