#include "ui/ContactAvatar.h"

#include "ui/AppFont.h"
#include "ui/AvatarTile.h"
#include "ui/ChannelMark.h"
#include "ui/QorvTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
constexpr qreal initialRatio = 0.4;
constexpr qreal markRatio = 0.42;
// The mark sits this far right of and below the circle's bottom-right corner.
constexpr qreal markOffset = 1.0;
constexpr qreal outlineWidth = 0.5;
constexpr qreal outlineOpacity = 0.6;
// Room the widget keeps beyond the circle for the mark's offset and its ring.
constexpr int overhang = 2;
} // namespace

ContactAvatar::ContactAvatar(const QString& name, qreal size, const QString& avatarPath, const QString& channel,
                             QWidget* parent)
    : QWidget(parent)
    , m_content { name, avatarPath, channel }
    , m_size(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void ContactAvatar::setContact(const QString& name, const QString& avatarPath, const QString& channel)
{
    const AvatarContent content { name, avatarPath, channel };
    if (content.name == m_content.name && content.avatarPath == m_content.avatarPath
        && content.channel == m_content.channel)
        return;
    m_content = content;
    update();
}

void ContactAvatar::setAvatarCache(AvatarCache* cache)
{
    if (m_cache == cache)
        return;
    if (m_cache)
        disconnect(m_cache, nullptr, this, nullptr);
    m_cache = cache;
    connectCache();
    update();
}

void ContactAvatar::connectCache()
{
    if (!m_cache)
        return;
    connect(m_cache, &AvatarCache::imageReady, this, [this](const QString& path) {
        if (path == m_content.avatarPath)
            update();
    });
}

QString ContactAvatar::initial() const
{
    return AvatarTile::initial(m_content.name);
}

QColor ContactAvatar::tileColor() const
{
    return QColor::fromRgb(AvatarTile::rgb(m_content.name));
}

QImage ContactAvatar::image() const
{
    if (!m_cache)
        return {};
    return m_cache->lookup(m_content.avatarPath, pixelSizeFor(m_size, devicePixelRatioF())).image;
}

QSize ContactAvatar::sizeHint() const
{
    const int side = qCeil(m_size) + overhang;
    return QSize(side, side);
}

int ContactAvatar::pixelSizeFor(qreal diameter, qreal devicePixelRatio)
{
    return qMax(1, qCeil(diameter * devicePixelRatio));
}

void ContactAvatar::paint(QPainter& painter, const QRectF& square, const AvatarContent& content, Appearance appearance,
                          AvatarCache* cache)
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const qreal size = qMin(square.width(), square.height());
    const QRectF circle(square.topLeft(), QSizeF(size, size));

    QImage picture;
    if (cache && !content.avatarPath.isEmpty()) {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        picture = cache->lookup(content.avatarPath, pixelSizeFor(size, dpr)).image;
    }
    if (!picture.isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.save();
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.drawImage(circle, picture);
        painter.restore();
        QColor outline = QorvTheme::border().resolve(appearance);
        outline.setAlphaF(outline.alphaF() * outlineOpacity);
        painter.setPen(QPen(outline, outlineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(AvatarTile::rgb(content.name)));
        painter.drawEllipse(circle);
        painter.setPen(Qt::white);
        painter.setFont(AppFont::ui(size * initialRatio, QFont::DemiBold));
        painter.drawText(circle, Qt::AlignCenter, AvatarTile::initial(content.name));
    }

    if (!content.channel.isEmpty()) {
        const qreal markSize = size * markRatio;
        const QPointF corner = circle.bottomRight() + QPointF(markOffset, markOffset);
        ChannelMark::paint(painter, QRectF(corner - QPointF(markSize, markSize), QSizeF(markSize, markSize)),
                           content.channel, appearance);
    }
    painter.restore();
}

void ContactAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, m_size, m_size), m_content, QorvTheme::appearanceOf(this), m_cache);
}
