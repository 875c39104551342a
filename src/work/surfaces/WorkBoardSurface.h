#pragma once

#include "work/console/WorkSeeds.h"

#include <QColor>
#include <QScrollArea>
#include <QStringList>

class QGridLayout;
class WorkBoardLane;

// A board of work items in lanes, at most four lanes a row: each lane shows the items read for it (see
// WorkSurfaceRules::laneTest) as cards, or the board's empty state, under its title and how many items it holds.
// Cards do nothing when clicked.
class WorkBoardSurface final : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int maxColumns = 4;

    WorkBoardSurface(const QColor& accent, const QString& emptyTitle, const QString& emptySubtitle,
                     QWidget* parent = nullptr);
    ~WorkBoardSurface() override;

    // Rebuilds the lanes when their titles changed; otherwise updates each lane's cards. `laneItems` holds each lane's
    // list, in the lanes' order.
    void setData(const QStringList& lanes, const QList<WorkItemList>& laneItems);

    const QStringList& lanes() const { return m_laneTitles; }
    // The ids of the items of each lane shown, in lane order.
    QList<QStringList> laneItemIds() const;
    // The header count of each lane.
    QStringList laneCounts() const;
    QList<QWidget*> laneColumns() const;

private:
    QColor m_accent;
    QString m_emptyTitle;
    QString m_emptySubtitle;
    QGridLayout* m_grid;
    QStringList m_laneTitles;
    QList<WorkBoardLane*> m_lanes;
};
