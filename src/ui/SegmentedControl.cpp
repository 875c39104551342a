#include "ui/SegmentedControl.h"

#include "ui/DesignKitStyle.h"
#include "ui/QorvTheme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {
constexpr int inset = 2;
constexpr int trackRadius = 8;
} // namespace

SegmentedControl::SegmentedControl(QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
    , m_layout(new QHBoxLayout(this))
{
    m_group->setExclusive(true);
    m_layout->setContentsMargins(inset, inset, inset, inset);
    m_layout->setSpacing(inset);
}

QPushButton* SegmentedControl::addSegment(const QString& text, int id)
{
    auto* segment = new QPushButton(text, this);
    segment->setCheckable(true);
    segment->setProperty(DesignKitStyle::segmentProperty, true);
    segment->setCursor(Qt::PointingHandCursor);
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_group->addButton(segment, id);
    m_layout->addWidget(segment);
    return segment;
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), trackRadius, trackRadius);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    painter.fillPath(track, QorvTheme::panelSecondary().resolve(appearance));
}
