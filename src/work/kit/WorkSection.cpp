#include "work/kit/WorkSection.h"

#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "work/kit/WorkText.h"

#include <QVBoxLayout>

WorkSection::WorkSection(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_content(new QVBoxLayout)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    layout->addWidget(new WorkText(title.toUpper(), AppFont::ui(10.5, QFont::DemiBold), QorvTheme::muted(), 1, this));
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    layout->addLayout(m_content);
}
