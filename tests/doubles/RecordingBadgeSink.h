#pragma once

#include "platform/BadgeSink.h"

#include <QList>

// Keeps every count it was given, in order.
class RecordingBadgeSink final : public BadgeSink
{
public:
    void setCount(int count) override { m_counts << count; }

    const QList<int>& counts() const { return m_counts; }
    // The badge as the user would see it: the last count, or none yet.
    int lastCount() const { return m_counts.isEmpty() ? 0 : m_counts.constLast(); }

private:
    QList<int> m_counts;
};
