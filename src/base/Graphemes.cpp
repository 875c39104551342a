#include "base/Graphemes.h"

#include <QTextBoundaryFinder>

namespace {
// Where the `count`th grapheme the finder meets ends (the last one's end when there are fewer).
qsizetype endOf(QTextBoundaryFinder& finder, qsizetype count)
{
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return end;
}
} // namespace

QString Graphemes::left(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    // Only a prefix that can hold the graphemes asked for is scanned: the finder would otherwise study a huge text
    // whole to keep the start of it.
    const qsizetype window = count < (text.size() - 16) / 8 ? count * 8 + 16 : text.size();
    QTextBoundaryFinder prefix(QTextBoundaryFinder::Grapheme, text.constData(), window);
    qsizetype end = endOf(prefix, count);
    // The window's edge is not a boundary of the text: a grapheme may go on past it.
    if (end == window && window < text.size()) {
        QTextBoundaryFinder whole(QTextBoundaryFinder::Grapheme, text);
        end = endOf(whole, count);
    }
    return text.left(end);
}

qsizetype Graphemes::count(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    while (finder.toNextBoundary() > 0)
        ++characters;
    return characters;
}
