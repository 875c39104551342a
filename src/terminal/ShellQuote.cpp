#include "terminal/ShellQuote.h"

QString ShellQuote::safeText(const QString& value, LineFeeds lineFeeds)
{
    QString safe = value;
    for (QChar& ch : safe) {
        const char16_t code = ch.unicode();
        const bool control = code < 0x20 || code == 0x7f || (code >= 0x80 && code <= 0x9f);
        if (control && !(code == u'\n' && lineFeeds == LineFeeds::Keep))
            ch = QLatin1Char(' ');
    }
    return safe;
}

QString ShellQuote::quote(const QString& value, LineFeeds lineFeeds)
{
    QString quoted = safeText(value, lineFeeds);
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\"'\"'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString ShellQuote::printCommand(const QString& text)
{
    return QStringLiteral("printf '%s' ") + quote(text, LineFeeds::Keep);
}
