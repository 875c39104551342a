#include "terminal/DevProcessInspector.h"

#include "platform/ProcessTable.h"

QStringList DevProcessInspector::listing(const QList<ProcessInfo>& processes)
{
    QStringList lines;
    lines.reserve(processes.size());
    for (const ProcessInfo& process : processes)
        lines << QString::number(process.pid) + QLatin1Char(' ') + process.name + QLatin1Char(' ')
                + process.arguments.join(QLatin1Char(' '));
    return lines;
}

QStringList DevProcessInspector::listing(const ProcessTable& table)
{
    return listing(table.processes());
}

int DevProcessInspector::count(const QStringList& listing, const QString& needle)
{
    int matches = 0;
    for (const QString& line : listing) {
        if (line.contains(needle, Qt::CaseInsensitive))
            ++matches;
    }
    return matches;
}

int DevProcessInspector::count(const ProcessTable& table, const QString& needle)
{
    return count(listing(table), needle);
}
