#include "dev/tabs/DevPlaceholderPanel.h"

#include "ui/AppFont.h"
#include "ui/TextLabel.h"

#include <QVBoxLayout>

DevPlaceholderPanel::DevPlaceholderPanel(const QString& name, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label
        = new TextLabel(name + QStringLiteral(" is not available yet."), AppFont::ui(12), TextLabel::Tone::Muted, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addStretch(1);
}
