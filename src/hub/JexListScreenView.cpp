#include "hub/JexListScreenView.h"

#include "hub/JexAgentCard.h"
#include "hub/JexEmptyState.h"
#include "hub/JexListScreenController.h"
#include "hub/JexRecordList.h"
#include "hub/JexSectionHeader.h"
#include "ui/Divider.h"
#include "ui/MessageBar.h"
#include "ui/QorvTheme.h"
#include "ui/StatCard.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int cardMinimumWidth = 260;
constexpr int gridSpacing = 12;
constexpr int contentMargin = 20;
} // namespace

JexListScreenView::JexListScreenView(JexListScreenController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_error(new MessageBar(this))
    , m_scroll(new QScrollArea(this))
{
    controller->setParent(this);
    const JexListScreenController::Header header = controller->header();
    m_header = new JexSectionHeader(header.title, header.placeholder, header.actionTitle, header.actionIcon, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));
    layout->addWidget(m_error);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_scroll, 1);

    connect(m_header, &JexSectionHeader::searchEdited, controller, &JexListScreenController::setSearch);
    connect(m_header, &JexSectionHeader::actionTriggered, controller, &JexListScreenController::create);
    connect(m_error, &MessageBar::dismissRequested, controller, &JexListScreenController::dismissError);
    connect(controller, &JexListScreenController::changed, this, &JexListScreenView::refresh);
    refresh();
}

void JexListScreenView::refresh()
{
    m_header->setCount(m_controller->header().count);
    m_error->setText(m_controller->errorText());

    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(contentMargin, contentMargin, contentMargin, contentMargin);
    column->setSpacing(14);
    auto* stats = new QHBoxLayout;
    stats->setSpacing(12);
    for (const JexFigure& figure : m_controller->figures())
        stats->addWidget(new StatCard(Stat(figure.label, figure.value, figure.icon, figure.sub), content));
    column->addLayout(stats);
    for (const JexRecordListData& list : m_controller->lists())
        column->addWidget(new JexRecordList(list, content));
    m_cards.clear();
    m_grid = nullptr;
    m_gridColumns = 0;
    if (m_controller->showsAgentGrid()) {
        const QList<WorkAgentRecord> agents = m_controller->gridAgents();
        if (agents.isEmpty()) {
            column->addWidget(new JexEmptyState(m_controller->gridEmptyText(), content));
        } else {
            m_grid = new QGridLayout;
            m_grid->setHorizontalSpacing(gridSpacing);
            m_grid->setVerticalSpacing(gridSpacing);
            for (const WorkAgentRecord& agent : agents)
                m_cards << new JexAgentCard(agent, content);
            column->addLayout(m_grid);
            layOutGrid();
        }
    }
    column->addStretch(1);
    m_scroll->setWidget(content); // deletes the previous content
    m_content = content;
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

void JexListScreenView::layOutGrid()
{
    if (!m_grid)
        return;
    // As many columns as fit at 260 px each.
    const int width = m_scroll->viewport()->width() - 2 * contentMargin;
    const int columns = qMax(1, (width + gridSpacing) / (cardMinimumWidth + gridSpacing));
    if (columns == m_gridColumns)
        return;
    m_gridColumns = columns;
    for (QWidget* card : std::as_const(m_cards))
        m_grid->removeWidget(card);
    for (int i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards.at(i), i / columns, i % columns);
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
}

void JexListScreenView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutGrid();
}
