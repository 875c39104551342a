#include "dev/browser/DevBrowserThumbnail.h"

#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QPainter>
#include <QPainterPath>

DevBrowserThumbnail::DevBrowserThumbnail(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(152, 90);
}

void DevBrowserThumbnail::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void DevBrowserThumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 7, 7);
    painter.fillPath(shape, withOpacity(QColor(Qt::black), 0.36));
    if (!m_image.isNull()) {
        painter.save();
        painter.setClipPath(shape);
        QSizeF size = m_image.size();
        size.scale(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                            size.height());
        painter.drawImage(target, m_image);
        painter.restore();
    } else {
        const QColor muted = QorvTheme::muted().resolve(appearance);
        Icon::paint(painter, QRectF(box.center().x() - 11, box.center().y() - 24, 22, 22), QStringLiteral("globe"),
                    muted, 20);
        painter.setPen(muted);
        painter.setFont(AppFont::ui(11, QFont::DemiBold));
        painter.drawText(QRectF(box.left(), box.center().y() + 4, box.width(), 16), Qt::AlignCenter,
                         QStringLiteral("No frame"));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QorvTheme::border().resolve(appearance), 1));
    painter.drawRoundedRect(box, 7, 7);
}
