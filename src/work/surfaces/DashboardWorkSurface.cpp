#include "work/surfaces/DashboardWorkSurface.h"

#include "work/kit/WorkMetricCard.h"
#include "work/kit/WorkScroll.h"
#include "work/surfaces/WorkItemsTableSurface.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;
} // namespace

DashboardWorkSurface::DashboardWorkSurface(const WorkConsoleConfig& config, const QString& tableTitle, QWidget* parent)
    : QScrollArea(parent)
    , m_accent(QColor::fromRgb(config.accent))
    , m_grid(new QGridLayout)
{
    QWidget* content = workScrollContent(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    // The glass cards keep room for their shadows around them, which already spaces them.
    m_grid->setSpacing(0);
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
    column->addLayout(m_grid);
    m_table = new WorkItemsTableSurface(tableTitle, u"No work items yet"_s,
                                        u"Rows appear when created via work_item for this module/context."_s, m_accent,
                                        content);
    column->addWidget(m_table);
    column->addStretch(1);
}

void DashboardWorkSurface::setMetrics(const QList<WorkMetricSeed>& metrics)
{
    bool sameCards = metrics.size() == m_cards.size();
    for (int i = 0; sameCards && i < metrics.size(); ++i)
        sameCards = m_cards.at(i)->seed().id == metrics.at(i).id;
    if (sameCards) {
        for (int i = 0; i < metrics.size(); ++i) {
            if (!(m_cards.at(i)->seed() == metrics.at(i)))
                m_cards.at(i)->setSeed(metrics.at(i));
        }
    } else {
        qDeleteAll(m_cards);
        m_cards.clear();
        for (int i = 0; i < metrics.size(); ++i) {
            auto* card = new WorkMetricCard(metrics.at(i), widget());
            m_grid->addWidget(card, i / columns, i % columns);
            m_cards.append(card);
        }
    }
}

void DashboardWorkSurface::setItems(const WorkItemList& items)
{
    m_table->setItems(items);
}
