#include "work/sessions/WorkTerminalLine.h"

#include "ui/AppFont.h"
#include "work/kit/WorkColors.h"
#include "work/kit/WorkText.h"

#include <QHBoxLayout>

WorkTerminalLine::WorkTerminalLine(const QString& text, bool prompt, QWidget* parent)
    : QWidget(parent)
    , m_color(QColor::fromRgb(WorkColors::terminalLineColor(text, prompt)))
{
    const unsigned rgb = WorkColors::terminalLineColor(text, prompt);
    m_text = new WorkText(text, AppFont::mono(12), ThemeColor::fixed(rgb), 0, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text, 1);
    setMinimumHeight(20);
}

QString WorkTerminalLine::text() const
{
    return m_text->text();
}

QColor WorkTerminalLine::color() const
{
    return m_color;
}
