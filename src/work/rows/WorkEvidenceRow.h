#pragma once

#include "work/console/WorkSeeds.h"
#include "work/rows/WorkActivityRow.h"

// A piece of evidence as an activity row: its kind in the label column, its title, and its source under it.
class WorkEvidenceRow final : public WorkActivityRow
{
    Q_OBJECT

public:
    WorkEvidenceRow(const WorkEvidenceSeed& evidence, const QColor& accent, QWidget* parent = nullptr);

    const WorkEvidenceSeed& seed() const { return m_evidence; }
    void setSeed(const WorkEvidenceSeed& evidence);

private:
    WorkEvidenceSeed m_evidence;
};
