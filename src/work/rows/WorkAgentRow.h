#pragma once

#include "work/console/WorkSeeds.h"

#include <QColor>
#include <QWidget>

class WorkBadge;
class WorkText;

// An agent on a small card: an accent dot, its name over its task (at most two lines), and its tool as a badge;
// 6 px of space below the card so stacked rows stand apart.
class WorkAgentRow final : public QWidget
{
    Q_OBJECT

public:
    WorkAgentRow(const WorkAgentSeed& agent, const QColor& accent, QWidget* parent = nullptr);

    const WorkAgentSeed& seed() const { return m_agent; }
    void setSeed(const WorkAgentSeed& agent);

private:
    WorkAgentSeed m_agent;
    WorkText* m_name;
    WorkText* m_task;
    WorkBadge* m_tool;
};
