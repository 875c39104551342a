#include "hub/JexEmptyState.h"

#include "ui/AppFont.h"
#include "ui/TextLabel.h"

#include <QVBoxLayout>

JexEmptyState::JexEmptyState(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    m_label = new TextLabel(text, AppFont::ui(12), TextLabel::Tone::Muted, this);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
}

void JexEmptyState::setText(const QString& text)
{
    if (m_label->text() != text)
        m_label->setText(text);
}
