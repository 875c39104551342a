#include "work/kit/WorkBadge.h"

#include "base/OutsideText.h"
#include "ui/AppFont.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int paddingX = 7;
constexpr int paddingY = 2;
} // namespace

WorkBadge::WorkBadge(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_text(OutsideText::shown(text, OutsideText::wordUnits))
    , m_color(color)
{
    setFont(AppFont::ui(10.5, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WorkBadge::setText(const QString& value)
{
    const QString text = OutsideText::shown(value, OutsideText::wordUnits);
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void WorkBadge::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize WorkBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    return { metrics.horizontalAdvance(m_text) + 2 * paddingX, metrics.height() + 2 * paddingY };
}

QSize WorkBadge::minimumSizeHint() const
{
    return sizeHint();
}

void WorkBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_color;
    fill.setAlphaF(0.12f);
    const QRectF shape = rect();
    const qreal radius = shape.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, radius, radius);
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
