#pragma once

#include <QString>

// Text as the user sees it: counted and cut in grapheme clusters, so an accent or an emoji is never split.
class Graphemes final
{
public:
    Graphemes() = delete;

    // The first `count` user-perceived characters of `text` (all of it when it has fewer).
    static QString left(const QString& text, qsizetype count);
    static qsizetype count(const QString& text);

    // The longest start (end) of `text` of at most `units` UTF-16 code units that ends (begins) at a grapheme
    // boundary. A grapheme carries any number of combining marks, so a cap on size counts code units; a grapheme
    // longer than the cap is cut inside it, never inside a surrogate pair. The cost is the cap's, not the text's.
    static QString prefix(const QString& text, qsizetype units);
    static QString suffix(const QString& text, qsizetype units);
};
