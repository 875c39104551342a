#include "work/rows/WorkItemRow.h"

#include "work/kit/WorkColors.h"

namespace {
QColor priorityColor(const QString& priority, const QColor& fallback)
{
    return QColor::fromRgb(WorkColors::statusColor(priority, fallback.rgb() & 0xFFFFFF));
}
} // namespace

WorkItemRow::WorkItemRow(const WorkItemSeed& item, const QColor& accent, QWidget* parent)
    : WorkActivityRow(item.priority, item.title, item.status, priorityColor(item.priority, accent), parent)
    , m_item(item)
    , m_fallback(accent)
{
}

void WorkItemRow::setSeed(const WorkItemSeed& item)
{
    m_item = item;
    setTexts(item.priority, item.title, item.status);
    setAccent(priorityColor(item.priority, m_fallback));
}
