#include "base/LinkDetector.h"

#include <QRegularExpression>
#include <QString>

namespace {

// One pass, leftmost match first; at one position a scheme URL wins over an e-mail address, which wins over a bare
// host, so the host part of "ann@zoom.us" is never taken for a link of its own.
const QRegularExpression& linkPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"((?<scheme>\b[A-Za-z][A-Za-z0-9+.\-]*://[^\s<>"]+))"
        R"(|(?<email>(?<![\w.%+\-])[A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)*\.[A-Za-z]{2,}))"
        R"(|(?<host>(?<![\w@./\-])[A-Za-z0-9](?:[A-Za-z0-9\-]*[A-Za-z0-9])?)"
        R"((?:\.[A-Za-z0-9](?:[A-Za-z0-9\-]*[A-Za-z0-9])?)*\.[A-Za-z]{2,24}(?![\w\-])(?::\d{1,5})?(?:[/?#][^\s<>"]*)?))"));
    return pattern;
}

// "see https://x.io/a." ends the sentence, not the link; a closing bracket stays only when the link opened one.
QString trimTrailing(QString link)
{
    while (!link.isEmpty()) {
        const QChar last = link.back();
        if (QStringLiteral(".,;:!?'\"").contains(last)) {
            link.chop(1);
        } else if (last == QLatin1Char(')') && link.count(QLatin1Char('(')) < link.count(QLatin1Char(')'))) {
            link.chop(1);
        } else {
            break;
        }
    }
    return link;
}

} // namespace

QList<LinkDetector::Link> LinkDetector::links(const QString& text)
{
    QList<Link> found;
    QRegularExpressionMatchIterator it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QUrl url;
        bool bareHost = false;
        if (match.capturedLength(u"scheme") > 0) {
            url = QUrl(trimTrailing(match.captured(u"scheme")), QUrl::TolerantMode);
        } else if (match.capturedLength(u"email") > 0) {
            url = QUrl(QStringLiteral("mailto:") + match.captured(u"email"));
        } else {
            url = QUrl(QStringLiteral("http://") + trimTrailing(match.captured(u"host")), QUrl::TolerantMode);
            bareHost = true;
        }
        if (url.isValid())
            found.append({ url, bareHost });
    }
    return found;
}
