#include "ui/ChannelMark.h"

#include "base/Channel.h"
#include "ui/Icon.h"
#include "ui/PlatformStyle.h"
#include "ui/QorvTheme.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QtMath>

namespace {
constexpr qreal logoRatio = 0.62;
constexpr qreal symbolRatio = 0.5;
constexpr qreal glyphOpacity = 0.78;
constexpr qreal ringWidth = 1.5;

// The logo's alpha in one colour, fitted into a square of `side` device-independent pixels.
QImage tinted(const QImage& mask, qreal side, qreal devicePixelRatio, const QColor& color)
{
    const QSize pixels = mask.size().scaled(qMax(1, qCeil(side * devicePixelRatio)),
                                            qMax(1, qCeil(side * devicePixelRatio)), Qt::KeepAspectRatio);
    QImage image = mask.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&image);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), color);
    tint.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}
} // namespace

ChannelMark::ChannelMark(const QString& channel, qreal size, QWidget* parent)
    : QWidget(parent)
    , m_channel(channel)
    , m_size(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void ChannelMark::setChannel(const QString& channel)
{
    if (channel == m_channel)
        return;
    m_channel = channel;
    update();
}

QSize ChannelMark::sizeHint() const
{
    const int side = qCeil(m_size);
    return QSize(side, side);
}

QString ChannelMark::symbol(const QString& channel)
{
    return PlatformStyle::markSymbol(channel);
}

QImage ChannelMark::mono(const QString& name)
{
    static QHash<QString, QImage> cache;
    const auto cached = cache.constFind(name);
    if (cached != cache.constEnd())
        return cached.value();
    const QString path = QStringLiteral(":/images/") + name + QStringLiteral(".png");
    if (!QFile::exists(path))
        return {};
    QImage image;
    if (!image.load(path, "PNG"))
        return {};
    // Only the shape is kept; the mark paints it in its own colour.
    image = image.convertToFormat(QImage::Format_Alpha8);
    cache.insert(name, image);
    return image;
}

void ChannelMark::paint(QPainter& painter, const QRectF& square, const QString& channel, Appearance appearance)
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const qreal side = qMin(square.width(), square.height());
    const QRectF disc(square.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.setPen(QPen(QorvTheme::background().resolve(appearance), ringWidth));
    painter.setBrush(QorvTheme::panel().resolve(appearance));
    painter.drawEllipse(disc);

    const QColor glyphColor = withOpacity(QorvTheme::foreground().resolve(appearance), glyphOpacity);
    const QImage logo
        = channelFromText(channel) == Channel::WhatsApp ? mono(QStringLiteral("whatsapp-mono")) : QImage();
    if (!logo.isNull()) {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QImage glyph = tinted(logo, side * logoRatio, dpr, glyphColor);
        const QSizeF glyphSize = glyph.deviceIndependentSize();
        painter.drawImage(QRectF(disc.center() - QPointF(glyphSize.width() / 2, glyphSize.height() / 2), glyphSize),
                          glyph);
    } else {
        Icon::paint(painter, disc, symbol(channel), glyphColor, side * symbolRatio);
    }
    painter.restore();
}

void ChannelMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, m_size, m_size), m_channel, QorvTheme::appearanceOf(this));
}
