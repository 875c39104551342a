#include "dev/kit/DevText.h"
#include "base/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>

QString DevText::normalizedProjectSlug(const QString& text, qint64 nowSecs)
{
    const QString lowered = text.trimmed().toLower();
    QString slug;
    bool lastWasSeparator = false;
    for (const char32_t scalar : lowered.toUcs4()) {
        const bool alphanumeric = QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar);
        if (alphanumeric) {
            slug += QString::fromUcs4(&scalar, 1);
            lastWasSeparator = false;
        } else if (!lastWasSeparator) {
            slug += QLatin1Char('-');
            lastWasSeparator = true;
        }
    }
    qsizetype start = 0;
    qsizetype end = slug.size();
    while (start < end && slug.at(start) == QLatin1Char('-'))
        ++start;
    while (end > start && slug.at(end - 1) == QLatin1Char('-'))
        --end;
    slug = slug.mid(start, end - start);
    if (slug.isEmpty())
        return QStringLiteral("project-") + QString::number(nowSecs);
    return slug;
}

QString DevText::normalizedProjectSlug(const QString& text)
{
    return normalizedProjectSlug(text, QDateTime::currentSecsSinceEpoch());
}

QString DevText::compactPathLabel(const QString& path)
{
    const QString expanded = AppPaths::expandHome(path);
    const QString home = QDir::homePath();
    const QString display = expanded.startsWith(home) ? QStringLiteral("~") + expanded.mid(home.size()) : expanded;
    const QStringList parts = display.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() <= 3)
        return display.isEmpty() ? path : display;
    return parts.first() + QStringLiteral("/.../") + parts.at(parts.size() - 2) + QLatin1Char('/') + parts.last();
}

QString DevText::sessionTitle(const QString& prefix, const QString& label, int number)
{
    QString part = label.toLower();
    part.replace(QLatin1Char(' '), QLatin1Char('-'));
    return prefix + QLatin1Char('-') + part + QLatin1Char('-') + QString::number(number);
}
