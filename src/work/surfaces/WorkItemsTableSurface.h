#pragma once

#include "ui/KeyedRows.h"
#include "work/console/WorkSeeds.h"

#include <QColor>
#include <QWidget>

class QVBoxLayout;
class WorkBadge;
class EmptyState;
class WorkItemsTableRow;
class WorkText;

// A table of work items on a glass card: a header with its title and the number of items, then the columns Title,
// Owner (else the kind), Status (a badge in its status colour) and Next (the summary, else the priority), one row
// per item, or the empty state. Rows are kept by item id across updates.
class WorkItemsTableSurface final : public QWidget
{
    Q_OBJECT

public:
    WorkItemsTableSurface(const QString& title, const QString& emptyTitle, const QString& emptySubtitle,
                          const QColor& accent, QWidget* parent = nullptr);
    ~WorkItemsTableSurface() override;

    // The list's first items as rows; the count says how many the list holds.
    void setItems(const WorkItemList& list);
    const QList<WorkItemSeed>& items() const { return m_items; }
    void setTitle(const QString& title);
    QString title() const;
    QString countText() const;
    // The cell texts of each row as shown (the status as its badge reads).
    QList<QStringList> rowTexts() const;
    bool showsEmptyState() const;

    static const QStringList& columnHeadings();

private:
    QList<WorkItemSeed> m_items;
    QColor m_accent;
    WorkText* m_title;
    WorkBadge* m_count;
    EmptyState* m_empty;
    QWidget* m_table;
    QVBoxLayout* m_rowsLayout;
    std::unique_ptr<KeyedRows<WorkItemSeed, WorkItemsTableRow>> m_rows;
};
