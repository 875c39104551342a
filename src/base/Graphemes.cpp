#include "base/Graphemes.h"

#include <QTextBoundaryFinder>

#include <algorithm>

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

QString Graphemes::prefix(const QString& text, qsizetype units)
{
    if (units <= 0)
        return {};
    if (text.size() <= units)
        return text;
    // Whether `units` is a boundary depends on what comes before it and the one unit after it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), units + 1);
    finder.setPosition(units);
    qsizetype end = finder.isAtBoundary() ? units : finder.toPreviousBoundary();
    if (end <= 0)
        end = text.at(units - 1).isHighSurrogate() ? units - 1 : units;
    return text.left(end);
}

QString Graphemes::suffix(const QString& text, qsizetype units)
{
    if (units <= 0)
        return {};
    if (text.size() <= units)
        return text;
    const qsizetype start = text.size() - units;
    // A boundary may hang on a few units before it (a joined emoji, a run of flags): the finder sees some of them.
    constexpr qsizetype lookBehind = 64;
    const qsizetype from = std::max<qsizetype>(0, start - lookBehind);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, text.size() - from);
    finder.setPosition(start - from);
    qsizetype begin = finder.isAtBoundary() ? start - from : finder.toNextBoundary();
    if (begin < 0 || from + begin >= text.size())
        begin = text.at(start).isLowSurrogate() ? start - from + 1 : start - from;
    return text.mid(from + begin);
}

qsizetype Graphemes::count(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    while (finder.toNextBoundary() > 0)
        ++characters;
    return characters;
}
