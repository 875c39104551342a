#pragma once

#include "work/console/WorkConsoleConfig.h"
#include "work/console/WorkSeeds.h"

#include <QList>
#include <QScrollArea>

class QGridLayout;
class WorkItemsTableSurface;
class WorkMetricCard;

// The surface of a tab without one of its own: a grid of metric cards, four to a row, above the table of the
// context's work items. Cards are kept by metric id, rows by item id.
class DashboardWorkSurface final : public QScrollArea
{
    Q_OBJECT

public:
    DashboardWorkSurface(const WorkConsoleConfig& config, const QString& tableTitle, QWidget* parent = nullptr);

    void setMetrics(const QList<WorkMetricSeed>& metrics);
    void setItems(const WorkItemList& items);
    const QList<WorkMetricCard*>& cards() const { return m_cards; }
    WorkItemsTableSurface* table() const { return m_table; }

    static constexpr int columns = 4;

private:
    QColor m_accent;
    QGridLayout* m_grid;
    QList<WorkMetricCard*> m_cards;
    WorkItemsTableSurface* m_table;
};
