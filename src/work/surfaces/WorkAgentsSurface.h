#pragma once

#include "work/console/WorkSeeds.h"

#include <QColor>
#include <QScrollArea>

class QAbstractButton;
class QGridLayout;
class EmptyState;

// The Agents tab: a card per agent of the context, as many columns of at least 220 px as fit, each with a Prepare
// button that asks for the agent's launch through prepareRequested.
class WorkAgentsSurface final : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int minimumColumnWidth = 220;

    explicit WorkAgentsSurface(const QColor& accent, QWidget* parent = nullptr);

    void setAgents(const QList<WorkAgentSeed>& agents);
    int columns() const { return m_columns; }
    QList<QAbstractButton*> prepareButtons() const;
    bool showsEmptyState() const;

signals:
    void prepareRequested(const WorkAgentSeed& agent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCards();

    QColor m_accent;
    QWidget* makeCard(const WorkAgentSeed& agent);

    QList<WorkAgentSeed> m_agents;
    QList<QWidget*> m_cards;
    QGridLayout* m_grid;
    EmptyState* m_empty;
    int m_columns = 1;
};
