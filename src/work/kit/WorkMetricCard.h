#pragma once

#include "work/console/WorkSeeds.h"

#include <QWidget>

class WorkText;

// One figure of the dashboard on a glass card: its label and symbol, the value large, and a line under it; at least
// 90 px high.
class WorkMetricCard final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkMetricCard(const WorkMetricSeed& metric, QWidget* parent = nullptr);

    const WorkMetricSeed& seed() const { return m_metric; }
    void setSeed(const WorkMetricSeed& metric);

private:
    WorkMetricSeed m_metric;
    WorkText* m_label;
    WorkText* m_value;
    WorkText* m_sub;
};
