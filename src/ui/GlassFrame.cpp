#include "ui/GlassFrame.h"

#include "ui/QorvTheme.h"

#include <QCache>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr int cardShadowBlur = 6;
constexpr int cardShadowOffsetY = 2;
constexpr qreal cardShadowOpacity = 0.08;
constexpr qreal cardHairlineOpacity = 0.7;
constexpr qreal pillHairlineOpacity = 0.6;
constexpr qreal hairlineWidth = 0.5;

enum class Material { Regular, Thin, UltraThin, Bar };

// Qt cannot blur what lies behind a widget, so a material is the panel colour, more or less see-through; the bar
// stays nearly opaque because text of the screen scrolls under it.
QColor materialColor(Material material, Appearance appearance)
{
    QColor color = QorvTheme::panel().resolve(appearance);
    switch (material) {
    case Material::Regular:
        color.setAlphaF(0.82f);
        break;
    case Material::Thin:
        color.setAlphaF(0.70f);
        break;
    case Material::UltraThin:
        color.setAlphaF(0.58f);
        break;
    case Material::Bar:
        color.setAlphaF(0.94f);
        break;
    }
    return color;
}

QPainterPath shapePath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0)
        path.addRect(rect);
    else
        path.addRoundedRect(rect, r, r);
    return path;
}

// The stroke is centred on the shape inset by half its width, so all of it lies inside the shape.
void strokeInnerBorder(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color)
{
    const qreal inset = hairlineWidth / 2;
    QPen pen(color, hairlineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shapePath(rect.adjusted(inset, inset, -inset, -inset), radius - inset));
}

void boxBlurPass(std::vector<int>& alpha, int width, int height, int radius, bool horizontal)
{
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    const int window = 2 * radius + 1;
    std::vector<int> line(length);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> int& { return horizontal ? alpha[l * width + i] : alpha[i * width + l]; };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = sum / window;
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            sum += (entering < length ? line[entering] : 0) - (leaving >= 0 ? line[leaving] : 0);
        }
    }
}

// The shape's silhouette blurred by three box passes (close to a Gaussian), with `cardShadowBlur` of room on every
// side; the result is black with the blurred coverage as alpha. Kept per size, since cards repaint often.
QImage shadowImage(const QSizeF& shapeSize, qreal radius, qreal devicePixelRatio)
{
    static QCache<QString, QImage> cache(8 * 1024 * 1024);
    const QString key = QStringLiteral("%1x%2:%3@%4")
                            .arg(shapeSize.width())
                            .arg(shapeSize.height())
                            .arg(radius)
                            .arg(devicePixelRatio);
    if (const QImage* cached = cache.object(key))
        return *cached;

    const QSizeF logical(shapeSize.width() + 2 * cardShadowBlur, shapeSize.height() + 2 * cardShadowBlur);
    const QSize pixels(qCeil(logical.width() * devicePixelRatio), qCeil(logical.height() * devicePixelRatio));
    QImage silhouette(pixels, QImage::Format_ARGB32_Premultiplied);
    silhouette.fill(Qt::transparent);
    {
        QPainter painter(&silhouette);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.fillPath(shapePath(QRectF(QPointF(cardShadowBlur, cardShadowBlur), shapeSize), radius), Qt::black);
    }

    const int width = pixels.width();
    const int height = pixels.height();
    std::vector<int> alpha(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(silhouette.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[std::size_t(y) * width + x] = qAlpha(row[x]);
    }
    // Three passes of radius r reach 3r pixels beyond the shape, which must not exceed the room around it.
    const int passRadius = std::max(1, int(std::floor(cardShadowBlur * devicePixelRatio / 3)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(alpha, width, height, passRadius, true);
        boxBlurPass(alpha, width, height, passRadius, false);
    }
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgba(0, 0, 0, alpha[std::size_t(y) * width + x]);
    }
    shadow.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, new QImage(shadow), int(shadow.sizeInBytes()));
    return shadow;
}

// A rounded rectangle's blurred silhouette is the same all along each straight edge once past the corners, so a card
// at least this wide and high takes its shadow from one small image drawn in nine pieces. Blurring a tall card whole
// costs its area on every paint, since such an image is larger than the cache holds.
qreal ninePatchSide(qreal radius)
{
    return 2 * (std::max(radius, 0.0) + cardShadowBlur) + 4;
}

// A card as tall as a list of a few hundred rows is mostly out of sight: its shadow is drawn where it is exposed
// (everywhere when `exposed` is null). Its edges are the same all along, so an edge piece is cut along its length
// only.
void paintCardShadow(QPainter& painter, const QRectF& shapeRect, qreal radius, const QRectF& exposed)
{
    if (shapeRect.isEmpty())
        return;
    const qreal devicePixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF target(shapeRect.x() - cardShadowBlur, shapeRect.y() - cardShadowBlur + cardShadowOffsetY,
                        shapeRect.width() + 2 * cardShadowBlur, shapeRect.height() + 2 * cardShadowBlur);
    painter.save();
    painter.setOpacity(painter.opacity() * cardShadowOpacity);
    const qreal side = ninePatchSide(radius);
    if (shapeRect.width() < side || shapeRect.height() < side) {
        painter.drawImage(target, shadowImage(shapeRect.size(), radius, devicePixelRatio));
        painter.restore();
        return;
    }
    const QImage tile = shadowImage(QSizeF(side, side), radius, devicePixelRatio);
    // A corner piece reaches from the outer edge of the shadow past the radius to where the blur no longer bends.
    const qreal corner = std::max(radius, 0.0) + 2 * cardShadowBlur;
    const qreal tileSide = side + 2 * cardShadowBlur;
    const qreal xs[] = { target.left(), target.left() + corner, target.right() - corner, target.right() };
    const qreal ys[] = { target.top(), target.top() + corner, target.bottom() - corner, target.bottom() };
    const qreal from[] = { 0, corner, tileSide - corner, tileSide };
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            QRectF piece(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            if (!exposed.isNull()) {
                const QRectF seen = piece.intersected(exposed);
                if (seen.isEmpty())
                    continue;
                if (column == 1) {
                    piece.setLeft(seen.left());
                    piece.setRight(seen.right());
                }
                if (row == 1) {
                    piece.setTop(seen.top());
                    piece.setBottom(seen.bottom());
                }
            }
            // The middle lies under the whole card and is one colour: a fill, not a stretched image, which costs a
            // card's area on every paint.
            if (column == 1 && row == 1) {
                painter.fillRect(piece, tile.pixelColor(tile.width() / 2, tile.height() / 2));
                continue;
            }
            const QRectF source(QPointF(from[column], from[row]) * devicePixelRatio,
                                QPointF(from[column + 1], from[row + 1]) * devicePixelRatio);
            painter.drawImage(piece, tile, source);
        }
    }
    painter.restore();
}

GlassFrame* wrap(GlassKind kind, QWidget* content, qreal radius)
{
    auto* frame = new GlassFrame(kind, radius);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(GlassFrame::shadowMargins(kind));
    layout->setSpacing(0);
    layout->addWidget(content);
    return frame;
}
} // namespace

GlassFrame::GlassFrame(GlassKind kind, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_radius(radius)
{
}

QMargins GlassFrame::shadowMargins(GlassKind kind)
{
    if (kind != GlassKind::Card)
        return {};
    return QMargins(cardShadowBlur, cardShadowBlur - cardShadowOffsetY, cardShadowBlur,
                    cardShadowBlur + cardShadowOffsetY);
}

void GlassFrame::paintSurface(QPainter& painter, const QRectF& shapeRect, GlassKind kind, qreal radius,
                              Appearance appearance, const QRectF& exposed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case GlassKind::Card:
        paintCardShadow(painter, shapeRect, radius, exposed);
        painter.fillPath(shapePath(shapeRect, radius), materialColor(Material::Regular, appearance));
        strokeInnerBorder(painter, shapeRect, radius,
                          withOpacity(QorvHairline::color(appearance), cardHairlineOpacity));
        break;
    case GlassKind::Pill: {
        const qreal capsule = std::min(shapeRect.width(), shapeRect.height()) / 2;
        painter.fillPath(shapePath(shapeRect, capsule), materialColor(Material::Thin, appearance));
        strokeInnerBorder(painter, shapeRect, capsule,
                          withOpacity(QorvHairline::color(appearance), pillHairlineOpacity));
        break;
    }
    case GlassKind::Bar:
        painter.fillRect(shapeRect, materialColor(Material::Bar, appearance));
        break;
    case GlassKind::Popover:
        painter.fillRect(shapeRect, materialColor(Material::UltraThin, appearance));
        break;
    }
    painter.restore();
}

void GlassFrame::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintSurface(painter, QRectF(rect()).marginsRemoved(shadowMargins(m_kind)), m_kind, m_radius,
                 QorvTheme::appearanceOf(this), event->rect());
}

GlassFrame* jexGlassCard(QWidget* content, qreal radius)
{
    return wrap(GlassKind::Card, content, radius);
}

GlassFrame* jexGlassPill(QWidget* content)
{
    return wrap(GlassKind::Pill, content, 0);
}

GlassFrame* jexGlassBar(QWidget* content, qreal radius)
{
    return wrap(GlassKind::Bar, content, radius);
}

GlassFrame* jexGlassPopover(QWidget* content, qreal radius)
{
    return wrap(GlassKind::Popover, content, radius);
}
