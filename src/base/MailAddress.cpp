#include "base/MailAddress.h"

#include <QStringList>
#include <QUrl>

QString MailAddress::bare(const QString& url)
{
    QString text = url;
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon > 0 && url.left(colon).compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        text.remove(QStringLiteral("mailto:"), Qt::CaseInsensitive);
    const QStringList pieces = text.split(QLatin1Char('?'), Qt::SkipEmptyParts);
    if (!pieces.isEmpty())
        text = pieces.first();
    text = QUrl::fromPercentEncoding(text.toUtf8());
    return text.trimmed().toLower();
}
