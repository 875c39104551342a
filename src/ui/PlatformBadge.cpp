#include "ui/PlatformBadge.h"

#include "base/Channel.h"
#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/PlatformStyle.h"
#include "ui/QorvTheme.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <optional>

namespace {
constexpr qreal cornerRatio = 0.28;
constexpr qreal linkedInTextRatio = 0.6;
constexpr qreal symbolRatio = 0.52;
constexpr qreal labelRatio = 0.5;

void drawText(QPainter& painter, const QRectF& square, const QString& text, const QFont& font)
{
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(square, Qt::AlignCenter, text);
}
} // namespace

PlatformBadge::PlatformBadge(const QString& platform, qreal size, QWidget* parent)
    : QWidget(parent)
    , m_platform(platform)
    , m_size(size)
{
    setFixedSize(sizeHint());
}

QSize PlatformBadge::sizeHint() const
{
    const int side = qCeil(m_size);
    return QSize(side, side);
}

QPixmap PlatformBadge::pixmap(const QString& platform, qreal size, const QWidget* screenOf)
{
    PlatformBadge badge(platform, size);
    if (screenOf)
        badge.setPalette(screenOf->palette());
    const qreal ratio = screenOf ? screenOf->devicePixelRatioF() : 1.0;
    QPixmap image(badge.size() * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    badge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QPixmap PlatformBadge::logo(const QString& name)
{
    static QHash<QString, QPixmap> cache;
    const auto cached = cache.constFind(name);
    if (cached != cache.constEnd())
        return cached.value();
    const QString path = QStringLiteral(":/images/") + name + QStringLiteral(".png");
    if (!QFile::exists(path))
        return QPixmap();
    QPixmap image;
    if (!image.load(path, "PNG"))
        return QPixmap();
    cache.insert(name, image);
    return image;
}

void PlatformBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, m_size, m_size);
    const qreal corner = m_size * cornerRatio;
    QPainterPath shape;
    shape.addRoundedRect(square, corner, corner);

    const std::optional<Channel> channel = channelFromText(m_platform);
    if (channel == Channel::WhatsApp) {
        const QPixmap image = logo(QStringLiteral("whatsapp-logo"));
        if (!image.isNull()) {
            painter.setClipPath(shape);
            painter.drawPixmap(square, image, QRectF(image.rect()));
            return;
        }
    }

    const Appearance appearance = QorvTheme::appearanceOf(this);
    painter.fillPath(shape, PlatformStyle::color(m_platform).resolve(appearance));
    if (!channel) {
        drawText(painter, square, PlatformStyle::label(m_platform), AppFont::ui(m_size * labelRatio, QFont::DemiBold));
    } else if (channel == Channel::LinkedIn) {
        drawText(painter, square, QStringLiteral("in"), AppFont::ui(m_size * linkedInTextRatio, QFont::Bold));
    } else {
        Icon::paint(painter, square, PlatformStyle::symbol(m_platform), Qt::white, m_size * symbolRatio);
    }
}
