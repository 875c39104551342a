#include "dev/tabs/DevProcessCounts.h"

#include "platform/ProcessTable.h"
#include "terminal/DevProcessInspector.h"

DevProcessCounts::DevProcessCounts(ProcessTable* table, QStringList needles, QObject* parent)
    : QObject(parent)
    , m_table(table)
    , m_needles(std::move(needles))
{
}

void DevProcessCounts::refresh()
{
    if (!m_table)
        return;
    // The table outlives every screen: the application owns it and waits for workers before it goes.
    m_read.start(
        [table = m_table, needles = m_needles] {
            const QStringList listing = DevProcessInspector::listing(*table);
            QHash<QString, int> counts;
            for (const QString& needle : needles)
                counts.insert(needle, DevProcessInspector::count(listing, needle));
            return counts;
        },
        [this](QHash<QString, int> counts) { setCounts(std::move(counts)); });
}

void DevProcessCounts::setCounts(QHash<QString, int> counts)
{
    if (counts == m_counts)
        return;
    m_counts = std::move(counts);
    emit changed();
}
