#include "base/PlainLine.h"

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

QString plainLine(const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && !isBidiControl(text.at(first).unicode()) && !isLineBreaking(text.at(first).unicode()))
        ++first;
    if (first == text.size())
        return text;
    QString plain = text.left(first);
    plain.reserve(text.size());
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (isBidiControl(ch))
            continue;
        plain += isLineBreaking(ch) ? QChar(u' ') : QChar(ch);
    }
    return plain;
}
