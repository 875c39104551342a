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
};
