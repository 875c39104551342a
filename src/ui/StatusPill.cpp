#include "ui/StatusPill.h"

#include "base/OutsideText.h"
#include "ui/AppFont.h"
#include "ui/GlassFrame.h"
#include "ui/QorvTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
constexpr qreal pillFontSize = 10.5;
constexpr qreal minimumScale = 0.8;
constexpr int tintedSidePadding = 7;
constexpr int tintedVerticalPadding = 1;
constexpr int glassSidePadding = 8;
constexpr int glassVerticalPadding = 3;
constexpr int glassMinimumHeight = 22;
// A status is outside text: past this width it is cut, so a long one never takes a row's title's room.
constexpr int maximumTextWidth = 160;
} // namespace

StatusPill::StatusPill(const QString& text, QWidget* parent)
    : StatusPill(text, Look::Tinted, QorvTheme::primary(), parent)
{
}

StatusPill::StatusPill(const QString& text, Look look, const ThemeColor& color, QWidget* parent)
    : QWidget(parent)
    , m_text(OutsideText::shown(text, OutsideText::wordUnits))
    , m_look(look)
    , m_color(color)
{
    setSizePolicy(look == Look::Tinted ? QSizePolicy::Maximum : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

int StatusPill::sidePadding() const
{
    return m_look == Look::Tinted ? tintedSidePadding : glassSidePadding;
}

QSize StatusPill::sizeHint() const
{
    const QFontMetricsF metrics(AppFont::ui(pillFontSize, QFont::Medium));
    const qreal textWidth = std::min<qreal>(std::ceil(metrics.horizontalAdvance(m_text)), maximumTextWidth);
    if (m_look == Look::Tinted)
        return QSize(int(textWidth) + 2 * tintedSidePadding,
                     int(std::ceil(metrics.height())) + 2 * tintedVerticalPadding);
    return QSize(int(textWidth) + 2 * glassSidePadding,
                 std::max(glassMinimumHeight, int(std::ceil(metrics.height())) + 2 * glassVerticalPadding));
}

QSize StatusPill::minimumSizeHint() const
{
    if (m_look == Look::Glass)
        return sizeHint();
    return QSize(2 * tintedSidePadding, sizeHint().height());
}

QPair<QString, qreal> StatusPill::drawnText() const
{
    const qreal room = width() - 2 * sidePadding();
    const QFontMetricsF metrics(AppFont::ui(pillFontSize, QFont::Medium));
    const qreal full = metrics.horizontalAdvance(m_text);
    if (full <= room || full <= 0)
        return { m_text, pillFontSize };
    if (m_look == Look::Glass)
        return { metrics.elidedText(m_text, Qt::ElideRight, room), pillFontSize };
    const qreal scale = std::max(minimumScale, room / full);
    const qreal size = pillFontSize * scale;
    return { QFontMetricsF(AppFont::ui(size, QFont::Medium)).elidedText(m_text, Qt::ElideRight, room), size };
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QColor color = m_color.resolve(appearance);
    const QRectF shape = QRectF(rect());
    if (m_look == Look::Tinted) {
        QPainterPath capsule;
        capsule.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        painter.fillPath(capsule, withOpacity(color, 0.14));
    } else {
        GlassFrame::paintSurface(painter, shape, GlassKind::Pill, 0, appearance);
    }
    const auto [text, size] = drawnText();
    painter.setFont(AppFont::ui(size, QFont::Medium));
    painter.setPen(color);
    painter.drawText(shape.adjusted(sidePadding(), 0, -sidePadding(), 0), Qt::AlignCenter, text);
}
