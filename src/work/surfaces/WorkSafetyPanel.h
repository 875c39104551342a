#pragma once

#include "work/console/WorkSeeds.h"

#include <QColor>
#include <QWidget>

#include <utility>

class QVBoxLayout;
class WorkActivityRow;
class WorkBox;

// The console's standing safety rules as fixed text and, below them, the first three decisions it is given with
// their risk and status. It decides nothing: approving happens on the approvals tab.
class WorkSafetyPanel final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int shownDecisions = 3;

    explicit WorkSafetyPanel(const QColor& accent, QWidget* parent = nullptr);

    void setDecisions(const QList<WorkDecisionSeed>& decisions);
    // label|title|subtitle of each decision row shown.
    QStringList decisionRows() const;

    // The four rules, title and detail.
    static const QList<std::pair<QString, QString>>& rules();

private:
    QColor m_accent;
    WorkBox* m_decisionsCard;
    QVBoxLayout* m_decisionRows;
    QList<WorkActivityRow*> m_rows;
};
