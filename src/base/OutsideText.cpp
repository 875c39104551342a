#include "base/OutsideText.h"

#include "base/Graphemes.h"

#include <QStringList>

namespace {
bool isBidiControl(char16_t ch)
{
    return ch == 0x061C || ch == 0x200E || ch == 0x200F || (ch >= 0x202A && ch <= 0x202E)
        || (ch >= 0x2066 && ch <= 0x2069);
}

bool isLineBreaking(char16_t ch)
{
    // C0, DEL and C1 controls, and the line and paragraph separators.
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || ch == 0x2028 || ch == 0x2029;
}
} // namespace

QString OutsideText::shown(const QString& text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    return Graphemes::prefix(text, units) + QChar(0x2026);
}

QString OutsideText::line(const QString& text, qsizetype units)
{
    const QString bounded = shown(text, units);
    qsizetype first = 0;
    while (first < bounded.size() && !isBidiControl(bounded.at(first).unicode())
           && !isLineBreaking(bounded.at(first).unicode()))
        ++first;
    if (first == bounded.size())
        return bounded;
    QString plain = bounded.left(first);
    plain.reserve(bounded.size());
    for (qsizetype i = first; i < bounded.size(); ++i) {
        const char16_t ch = bounded.at(i).unicode();
        if (isBidiControl(ch))
            continue;
        plain += isLineBreaking(ch) ? QChar(u' ') : QChar(ch);
    }
    return plain;
}

QString OutsideText::tooltipLines(const QString& text, qsizetype columns)
{
    QStringList lines;
    for (QString rest : text.split(QLatin1Char('\n'))) {
        while (rest.size() > columns) {
            qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), columns);
            if (cut <= 0) {
                cut = columns;
                if (rest.at(cut - 1).isHighSurrogate())
                    --cut;
            }
            lines << rest.left(cut);
            rest = rest.mid(cut).trimmed();
        }
        lines << rest;
    }
    return lines.join(QLatin1Char('\n'));
}
