#include "settings/CardText.h"

QString CardText::capitalised(const QString& text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            // A letter outside the BMP has no different upper case among the scripts we show; keep the pair whole.
            if (!c.isSurrogate())
                result[i] = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

QString CardText::counted(qsizetype count, const QString& noun)
{
    return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}
