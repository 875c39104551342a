#include "hub/JexStatusPill.h"

#include "ui/AppFont.h"
#include "ui/GlassFrame.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>

JexStatusPill::JexStatusPill(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(8, 3, 8, 3);
    row->addWidget(new TextLabel(text, AppFont::ui(10.5, QFont::Medium), TextLabel::Tone::Primary, content));
    content->setMinimumHeight(22);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(jexGlassPill(content));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
