#include "hub/JexEmptyState.h"

#include "ui/AppFont.h"
#include "ui/TextLabel.h"

#include <QVBoxLayout>

JexEmptyState::JexEmptyState(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    auto* label = new TextLabel(text, AppFont::ui(12), TextLabel::Tone::Muted, this);
    label->setWordWrap(true);
    layout->addWidget(label);
}
