#include "system/ResourceSnapshot.h"

quint64 ResourceSnapshot::trackedRSSBytes() const
{
    quint64 kilobytes = 0;
    for (const ResourceProcessRow& row : topProcesses)
        kilobytes += quint64(qMax<qint64>(row.rssKB, 0));
    return kilobytes * 1024;
}

QString ResourceSnapshot::formatBytes(quint64 bytes)
{
    const double gigabytes = double(bytes) / 1073741824.0;
    if (gigabytes >= 1.0)
        return QString::asprintf("%.1f GB", gigabytes);
    return QString::asprintf("%.0f MB", double(bytes) / 1048576.0);
}
