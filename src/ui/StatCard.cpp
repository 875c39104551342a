#include "ui/StatCard.h"

#include "ui/AppFont.h"
#include "ui/GlassFrame.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QBoxLayout>

namespace {
constexpr qreal cardRadius = 14;

} // namespace

Stat::Stat(const QString& labelText, const QString& valueText, const QString& iconName, const QString& subText)
    : id(QUuid::createUuid())
    , label(labelText)
    , value(valueText)
    , icon(iconName)
    , sub(subText)
{
}

StatCard::StatCard(const Stat& stat, QWidget* parent)
    : QWidget(parent)
    , m_stat(stat)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);

    auto* caption = new QHBoxLayout;
    caption->setContentsMargins(0, 0, 0, 0);
    caption->addWidget(new TextLabel(stat.label, AppFont::ui(12), TextLabel::Tone::Muted, content));
    caption->addStretch(1);
    caption->addWidget(new SymbolLabel(stat.icon, QorvTheme::muted(), 12, content));
    column->addLayout(caption);

    column->addWidget(
        new TextLabel(stat.value, AppFont::ui(30, QFont::DemiBold), TextLabel::Tone::Foreground, content));
    // A single space keeps the line, so a card without a detail is as tall as one with it.
    column->addWidget(new TextLabel(stat.sub.isEmpty() ? QStringLiteral(" ") : stat.sub, AppFont::ui(11),
                                    TextLabel::Tone::Muted, content));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(jexGlassCard(content, cardRadius));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}
