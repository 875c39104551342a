#include "base/OutsideText.h"

#include "base/Graphemes.h"

QString OutsideText::shown(const QString& text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    return Graphemes::prefix(text, units) + QChar(0x2026);
}
