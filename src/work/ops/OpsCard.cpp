#include "work/ops/OpsCard.h"

#include "ui/GlassFrame.h"

#include <QVBoxLayout>

GlassFrame* opsCard(QWidget* parent, QVBoxLayout*& rows)
{
    auto* content = new QWidget;
    rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    GlassFrame* card = jexGlassCard(content, 14);
    card->setParent(parent);
    return card;
}
