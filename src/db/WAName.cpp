#include "db/WAName.h"

#include "base/Graphemes.h"

#include <QList>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

bool allNumbers(const QString& text)
{
    for (const QChar c : text) {
        if (!c.isNumber())
            return false;
    }
    return !text.isEmpty();
}

// The last four characters the user sees, all of them when shorter.
QString lastFour(const QString& text)
{
    const qsizetype count = Graphemes::count(text);
    if (count <= 4)
        return text;
    return text.mid(Graphemes::left(text, count - 4).size());
}

} // namespace

QString WAName::numbersOf(const QString& text)
{
    QString digits;
    const QList<uint> scalars = text.toUcs4();
    for (const uint scalar : scalars) {
        if (QChar::isNumber(char32_t(scalar)))
            digits += QString::fromUcs4(reinterpret_cast<const char32_t*>(&scalar), 1);
    }
    return digits;
}

QString WAName::trimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString WAName::pretty(const QString& raw)
{
    const QString unknown = QStringLiteral("Unknown");
    const QString name = trimBlanks(raw);
    if (name.isEmpty() || name == unknown)
        return unknown;
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    if (at < 0)
        return name;

    const QString user = name.left(at);
    const QString server = name.mid(at + 1);
    const QString tag = user.isEmpty() ? QString() : QStringLiteral(" \u00B7\u00B7") + lastFour(user);
    if (server == QLatin1String("newsletter"))
        return QStringLiteral("Channel") + tag;
    if (server == QLatin1String("broadcast"))
        return QStringLiteral("Broadcast") + tag;
    if (server == groupServer)
        return QStringLiteral("Group chat") + tag;
    if (server == QLatin1String("lid"))
        return QStringLiteral("WhatsApp user") + tag;
    if ((server == userServer || server == legacyUserServer) && allNumbers(user))
        return QLatin1Char('+') + user;
    return name;
}
