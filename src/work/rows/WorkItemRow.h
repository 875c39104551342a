#pragma once

#include "work/console/WorkSeeds.h"
#include "work/rows/WorkActivityRow.h"

// A work item as an activity row: its priority in the label column, its title, and its status under it; the accent
// is the priority's status colour.
class WorkItemRow final : public WorkActivityRow
{
    Q_OBJECT

public:
    WorkItemRow(const WorkItemSeed& item, const QColor& accent, QWidget* parent = nullptr);

    const WorkItemSeed& seed() const { return m_item; }
    void setSeed(const WorkItemSeed& item);

private:
    WorkItemSeed m_item;
    QColor m_fallback;
};
