#include "settings/QRCodeView.h"

#include "platform/QrImage.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Scanners need this much light margin around the symbol to find it.
constexpr int quietZoneModules = 4;
} // namespace

QRCodeView::QRCodeView(const QString& payload, int size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    m_payload = payload;
    m_image = makeImage(payload, size);
}

void QRCodeView::setPayload(const QString& payload)
{
    if (payload == m_payload)
        return;
    m_payload = payload;
    m_image = makeImage(payload, m_size);
    update();
}

QImage QRCodeView::makeImage(const QString& text, int side)
{
    const std::optional<QrModules> modules = QrImage::encode(text);
    if (!modules || side <= 0)
        return QImage();
    const int width = modules->width + 2 * quietZoneModules;
    QImage small(width, width, QImage::Format_Grayscale8);
    small.fill(Qt::white);
    for (int y = 0; y < modules->width; ++y) {
        uchar* line = small.scanLine(y + quietZoneModules);
        for (int x = 0; x < modules->width; ++x) {
            if (modules->isDark(x, y))
                line[x + quietZoneModules] = 0;
        }
    }
    return small.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void QRCodeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, m_size, m_size), 8, 8);
    painter.setClipPath(clip);
    if (m_image.isNull()) {
        QColor grey(0x8E, 0x8E, 0x93);
        grey.setAlphaF(0.2f);
        painter.fillRect(QRect(0, 0, m_size, m_size), grey);
        return;
    }
    painter.fillRect(QRect(0, 0, m_size, m_size), Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(0, 0, m_size, m_size), m_image);
}
