#include "work/kit/WorkMetricCard.h"

#include "ui/AppFont.h"
#include "ui/GlassFrame.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "work/kit/WorkText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

WorkMetricCard::WorkMetricCard(const WorkMetricSeed& metric, QWidget* parent)
    : QWidget(parent)
    , m_metric(metric)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(7);
    column->addStretch(1);
    auto* caption = new QHBoxLayout;
    m_label = new WorkText(metric.label, AppFont::ui(11.5, QFont::Medium), QorvTheme::muted(), 1, content);
    caption->addWidget(m_label, 1);
    // A symbol the kit does not know leaves its place empty.
    if (Icon::isKnown(metric.icon))
        caption->addWidget(new SymbolLabel(metric.icon, QorvTheme::muted(), 12, content));
    column->addLayout(caption);
    m_value = new WorkText(metric.value, AppFont::ui(27, QFont::DemiBold), QorvTheme::foreground(), 1, content);
    column->addWidget(m_value);
    m_sub = new WorkText(metric.sub, AppFont::ui(11), QorvTheme::muted(), 1, content);
    column->addWidget(m_sub);
    column->addStretch(1);
    content->setMinimumHeight(90);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(jexGlassCard(content, 8));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WorkMetricCard::setSeed(const WorkMetricSeed& metric)
{
    m_metric = metric;
    m_label->setText(metric.label);
    m_value->setText(metric.value);
    m_sub->setText(metric.sub);
}
