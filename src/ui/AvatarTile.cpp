#include "ui/AvatarTile.h"

#include <QList>
#include <QStringView>
#include <QTextBoundaryFinder>

namespace {
constexpr unsigned tileColors[AvatarTile::colorCount] = {
    0x6E8B9E, 0x88936A, 0xA8795E, 0x8C7AA0, 0x5E8A86, 0xA07E8C, 0x7E8CA0, 0x9A8C5E,
};
} // namespace

QString AvatarTile::initial(const QString& name)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(name).mid(start, end - start);
        // A cluster counts by its first scalar, so "e" plus a combining accent is a letter and a keycap "1️⃣" a
        // number.
        const char32_t first = cluster.toUcs4().value(0);
        if (QChar::isLetterOrNumber(first))
            return cluster.toString().toUpper();
        start = end;
    }
    return QStringLiteral("?");
}

int AvatarTile::colorIndex(const QString& name)
{
    qint64 sum = 0;
    for (const char32_t scalar : QStringView(name).toUcs4())
        sum += scalar;
    return int(sum % colorCount);
}

unsigned AvatarTile::rgb(const QString& name)
{
    return rgbAt(colorIndex(name));
}

unsigned AvatarTile::rgbAt(int index)
{
    return tileColors[((index % colorCount) + colorCount) % colorCount];
}
