#include "work/rows/WorkEvidenceRow.h"

WorkEvidenceRow::WorkEvidenceRow(const WorkEvidenceSeed& evidence, const QColor& accent, QWidget* parent)
    : WorkActivityRow(evidence.kind, evidence.title, evidence.source, accent, parent)
    , m_evidence(evidence)
{
}

void WorkEvidenceRow::setSeed(const WorkEvidenceSeed& evidence)
{
    m_evidence = evidence;
    setTexts(evidence.kind, evidence.title, evidence.source);
}
