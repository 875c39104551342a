#pragma once

#include "system/ResourceProcessRow.h"

#include <QDateTime>
#include <QList>

// One capture of the machine's memory and largest processes. On Linux the "compressor" is swap in use (zram and
// zswap included), counted in 16 KiB pages so the high-pressure mark keeps its size: 800000 pages, about 12.2 GiB.
struct ResourceSnapshot
{
    static constexpr quint64 defaultPageSize = 16384;
    // More compressor pages than this is high memory pressure.
    static constexpr qint64 highPressurePages = 800000;

    quint64 physicalMemoryBytes = 0;
    qint64 compressorPages = 0;
    quint64 compressorBytes = 0;
    quint64 pageSize = defaultPageSize;
    // At most 12, largest resident memory first.
    QList<ResourceProcessRow> topProcesses;
    qint64 localClaudeCount = 0;
    qint64 codexCount = 0;
    qint64 nodeCount = 0;
    QDateTime updatedAt;

    // The resident memory of the listed processes, in bytes.
    quint64 trackedRSSBytes() const;
    bool isHighPressure() const { return compressorPages > highPressurePages; }

    // "%.1f GB" from 1 GiB up, else "%.0f MB" (powers of 1024).
    static QString formatBytes(quint64 bytes);

    bool operator==(const ResourceSnapshot&) const = default;
};
