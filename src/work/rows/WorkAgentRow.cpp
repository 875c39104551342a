#include "work/rows/WorkAgentRow.h"

#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "work/kit/WorkBadge.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

WorkAgentRow::WorkAgentRow(const WorkAgentSeed& agent, const QColor& accent, QWidget* parent)
    : QWidget(parent)
    , m_agent(agent)
{
    auto* card = new WorkBox(
        WorkPaint { .fill = QorvTheme::panelSecondary(), .stroke = QorvTheme::border(), .radius = 8 }, this);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(9, 9, 9, 9);
    row->setSpacing(8);
    const ThemeColor accentColor = ThemeColor::fixed(accent.rgb() & 0xFFFFFF);
    auto* dot = new WorkBox(WorkPaint { .fill = accentColor, .radius = -1 }, card);
    dot->setFixedSize(8, 8);
    auto* dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, 5, 0, 0);
    dotColumn->addWidget(dot);
    dotColumn->addStretch(1);
    row->addLayout(dotColumn);
    m_name = new WorkText(agent.displayName(), AppFont::ui(12.2, QFont::DemiBold), QorvTheme::foreground(), 1, card);
    m_task = new WorkText(agent.task, AppFont::ui(10.8), QorvTheme::muted(), 2, card);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_name);
    texts->addWidget(m_task);
    row->addLayout(texts, 1);
    m_tool = new WorkBadge(agent.tool, accent, card);
    row->addWidget(m_tool, 0, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(card);
}

void WorkAgentRow::setSeed(const WorkAgentSeed& agent)
{
    m_agent = agent;
    m_name->setText(agent.displayName());
    m_task->setText(agent.task);
    m_tool->setText(agent.tool);
}
