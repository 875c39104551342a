#include "settings/GettingStartedHint.h"

#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

GettingStartedHint::GettingStartedHint(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(new SymbolLabel(QStringLiteral("sparkles"), QorvTheme::primary(), 14, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextLabel(QStringLiteral("Getting started"), AppFont::ui(12.5, QFont::DemiBold),
                                   TextLabel::Tone::Foreground, this));
    auto* body = new TextLabel(
        QStringLiteral("Connect a channel below — each shows what you need. Nothing sends without your approval."),
        AppFont::ui(11.5), TextLabel::Tone::Muted, this);
    body->setWordWrap(true);
    texts->addWidget(body);
    row->addLayout(texts, 1);
}

void GettingStartedHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = QorvTheme::primary().resolve(QorvTheme::appearanceOf(this));
    QColor fill = primary;
    fill.setAlphaF(0.08f);
    QColor stroke = primary;
    stroke.setAlphaF(0.25f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);
}
