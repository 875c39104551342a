#include "hub/JexListScreenView.h"

#include "hub/JexAgentCard.h"
#include "hub/JexListScreenController.h"
#include "hub/JexRecordList.h"
#include "hub/JexSectionHeader.h"
#include "ui/Divider.h"
#include "ui/EmptyState.h"
#include "ui/MessageBar.h"
#include "ui/QorvTheme.h"
#include "ui/StatCard.h"

#include <QGridLayout>
#include <QHBoxLayout>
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
    // Tab goes to the cards' controls, and the list scrolls to the one it reaches.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_scroll, 1);

    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(contentMargin, contentMargin, contentMargin, contentMargin);
    m_column->setSpacing(14);
    m_stats = new QHBoxLayout;
    m_stats->setSpacing(12);
    m_column->addLayout(m_stats);
    m_gridEmpty = new EmptyState(QString(), m_content);
    m_gridEmpty->hide();
    m_column->addWidget(m_gridEmpty);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(gridSpacing);
    m_grid->setVerticalSpacing(gridSpacing);
    m_column->addLayout(m_grid);
    m_column->addStretch(1);
    m_scroll->setWidget(m_content);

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
    showFigures(m_controller->figures());
    showLists(m_controller->lists());
    const bool grid = m_controller->showsAgentGrid();
    const QList<WorkAgentRecord> agents = grid ? m_controller->gridAgents() : QList<WorkAgentRecord>();
    m_gridEmpty->setVisible(grid && agents.isEmpty());
    if (grid && agents.isEmpty())
        m_gridEmpty->setText(m_controller->gridEmptyText());
    showAgents(agents);
}

void JexListScreenView::showFigures(const QList<JexFigure>& figures)
{
    if (figures == m_figures)
        return;
    m_figures = figures;
    while (QLayoutItem* item = m_stats->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const JexFigure& figure : figures)
        m_stats->addWidget(new StatCard(Stat(figure.label, figure.value, figure.icon, figure.sub), m_content));
}

void JexListScreenView::showLists(const QList<JexRecordListData>& lists)
{
    // A module shows the same lists every time; only their rows and texts change.
    while (m_lists.size() > lists.size())
        delete m_lists.takeLast();
    for (qsizetype i = 0; i < lists.size(); ++i) {
        if (i < m_lists.size()) {
            m_lists.at(i)->setList(lists.at(i));
        } else {
            auto* list = new JexRecordList(lists.at(i), m_content);
            // After the figures and the lists before it.
            m_column->insertWidget(1 + int(i), list);
            m_lists << list;
        }
    }
}

void JexListScreenView::showAgents(const QList<WorkAgentRecord>& agents)
{
    QHash<QString, std::pair<WorkAgentRecord, JexAgentCard*>> kept;
    QList<JexAgentCard*> ordered;
    for (const WorkAgentRecord& agent : agents) {
        if (kept.contains(agent.id))
            continue;
        auto found = m_cardsById.constFind(agent.id);
        JexAgentCard* card = nullptr;
        if (found != m_cardsById.cend() && found->first == agent) {
            card = found->second;
        } else {
            // A changed agent gets a new card; the old one goes below with the agents that left.
            card = new JexAgentCard(agent, m_content);
        }
        kept.insert(agent.id, { agent, card });
        ordered << card;
    }
    if (ordered == m_cards)
        return;
    for (JexAgentCard* card : std::as_const(m_cards)) {
        if (!ordered.contains(card)) {
            m_grid->removeWidget(card);
            delete card;
        }
    }
    m_cards = ordered;
    m_cardsById = kept;
    layOutGrid(true);
}

void JexListScreenView::layOutGrid(bool force)
{
    // As many columns as fit at 260 px each.
    const int width = m_scroll->viewport()->width() - 2 * contentMargin;
    const int columns = qMax(1, (width + gridSpacing) / (cardMinimumWidth + gridSpacing));
    if (columns == m_gridColumns && !force)
        return;
    for (int c = columns; c < m_gridColumns; ++c)
        m_grid->setColumnStretch(c, 0);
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

void JexListScreenView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_controller->appeared();
}

void JexListScreenView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_controller->disappeared();
}
