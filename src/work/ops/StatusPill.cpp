#include "work/ops/StatusPill.h"

#include "base/OutsideText.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
constexpr qreal pillFontSize = 10.5;
constexpr qreal minimumScale = 0.8;
constexpr int sidePadding = 7;
constexpr int verticalPadding = 1;
} // namespace

StatusPill::StatusPill(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(OutsideText::shown(text, OutsideText::wordUnits))
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

QSize StatusPill::sizeHint() const
{
    const QFontMetricsF metrics(AppFont::ui(pillFontSize, QFont::Medium));
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 2 * sidePadding,
                 int(std::ceil(metrics.height())) + 2 * verticalPadding);
}

QSize StatusPill::minimumSizeHint() const
{
    return QSize(2 * sidePadding, sizeHint().height());
}

QPair<QString, qreal> StatusPill::drawnText() const
{
    const qreal room = width() - 2 * sidePadding;
    const qreal full = QFontMetricsF(AppFont::ui(pillFontSize, QFont::Medium)).horizontalAdvance(m_text);
    if (full <= room || full <= 0)
        return { m_text, pillFontSize };
    const qreal scale = std::max(minimumScale, room / full);
    const qreal size = pillFontSize * scale;
    return { QFontMetricsF(AppFont::ui(size, QFont::Medium)).elidedText(m_text, Qt::ElideRight, room), size };
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = QorvTheme::primary().resolve(QorvTheme::appearanceOf(this));
    const QRectF shape = QRectF(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.fillPath(capsule, withOpacity(primary, 0.14));
    const auto [text, size] = drawnText();
    painter.setFont(AppFont::ui(size, QFont::Medium));
    painter.setPen(primary);
    painter.drawText(shape.adjusted(sidePadding, 0, -sidePadding, 0), Qt::AlignCenter, text);
}

StatusPill* statusPill(const QString& text, QWidget* parent)
{
    return new StatusPill(text, parent);
}
