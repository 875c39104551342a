#pragma once

#include "platform/Appearance.h"

#include <QWidget>

class QPainter;

enum class GlassKind {
    Card, // rounded rectangle, hairline edge and a soft shadow
    Pill, // capsule, hairline edge
    Bar, // the whole rectangle, no edge
    Popover, // the whole rectangle, no edge
};

// A raised surface of the design kit. Qt cannot blur what lies behind a window, so every surface is the
// translucent material fill with hairline and shadow that the toolkit draws where glass is not available.
class GlassFrame final : public QWidget
{
    Q_OBJECT

public:
    explicit GlassFrame(GlassKind kind, qreal radius = 0, QWidget* parent = nullptr);

    GlassKind kind() const { return m_kind; }
    qreal radius() const { return m_radius; }

    // Room kept around a card's shape for its shadow; the layout's margins include it.
    static QMargins shadowMargins(GlassKind kind);
    // Paints a surface whose shape fills `shapeRect` (the shadow falls outside it), for custom-drawn widgets. Given
    // the part of the widget to paint, the shadow is drawn there only.
    static void paintSurface(QPainter& painter, const QRectF& shapeRect, GlassKind kind, qreal radius,
                             Appearance appearance, const QRectF& exposed = QRectF());

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlassKind m_kind;
    qreal m_radius;
};

// The four surfaces: each puts `content` into a new surface and returns it for the caller to place.
GlassFrame* jexGlassCard(QWidget* content, qreal radius);
GlassFrame* jexGlassPill(QWidget* content);
GlassFrame* jexGlassBar(QWidget* content, qreal radius);
GlassFrame* jexGlassPopover(QWidget* content, qreal radius);
