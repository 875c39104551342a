#include "work/surfaces/WorkEvidenceSurface.h"

#include "work/kit/WorkColors.h"
#include "work/kit/WorkScroll.h"
#include "work/rows/WorkEvidenceRow.h"
#include "work/rows/WorkReviewRows.h"
#include "work/surfaces/WorkQueueCard.h"

#include <QGridLayout>

namespace {
using namespace Qt::StringLiterals;
} // namespace

WorkEvidenceSurface::WorkEvidenceSurface(const QColor& accent, QWidget* parent)
    : QScrollArea(parent)
    , m_accent(accent)
{
    QWidget* content = workScrollContent(this);
    QGridLayout* grid = workTwoColumnGrid(content);
    m_evidence
        = new WorkQueueCard(u"Evidence"_s,
                            WorkQueueCard::paddedEmptyState(
                                u"No evidence yet"_s, u"Evidence appears when attached via work_evidence."_s, accent),
                            content);
    m_memory = new WorkQueueCard(u"Memory Proposals"_s,
                                 WorkQueueCard::paddedEmptyState(u"No memory proposals yet"_s,
                                                                 u"Memory rows appear when proposed via work_memory."_s,
                                                                 accent),
                                 content);
    m_memory->setBadge(u"review"_s, QColor::fromRgb(WorkColors::amber));
    grid->addWidget(m_evidence, 0, 0, Qt::AlignTop);
    grid->addWidget(m_memory, 0, 1, Qt::AlignTop);
    grid->setRowStretch(1, 1);

    m_evidenceRows = std::make_unique<KeyedRows<WorkEvidenceSeed, WorkEvidenceRow>>(
        m_evidence->rows(), 0,
        [this](const WorkEvidenceSeed& evidence) { return new WorkEvidenceRow(evidence, m_accent, m_evidence); });
    m_memoryRows = std::make_unique<KeyedRows<WorkMemorySeed, WorkMemoryReviewRow>>(
        m_memory->rows(), 0, [this](const WorkMemorySeed& memory) {
            auto* row = new WorkMemoryReviewRow(memory, m_accent, m_memory);
            connect(row, &WorkMemoryReviewRow::statusRequested, this, &WorkEvidenceSurface::memoryStatusRequested);
            return row;
        });
    // The empty texts follow the rows shown: rows waiting under the pointer still show.
    m_evidenceRows->setAfterHold([this] { m_evidence->showEmpty(m_evidenceRows->rows().isEmpty()); });
    m_memoryRows->setAfterHold([this] { m_memory->showEmpty(m_memoryRows->rows().isEmpty()); });
    setData({}, {});
}

WorkEvidenceSurface::~WorkEvidenceSurface() = default;

void WorkEvidenceSurface::setData(const QList<WorkEvidenceSeed>& evidence, const QList<WorkMemorySeed>& memories,
                                  std::optional<int> evidenceTotal)
{
    m_evidence->setBadge(QString::number(evidenceTotal.value_or(int(evidence.size()))), m_accent);
    m_evidenceRows->sync(evidence);
    m_evidence->showEmpty(m_evidenceRows->rows().isEmpty());
    m_memoryRows->sync(memories);
    m_memory->showEmpty(m_memoryRows->rows().isEmpty());
}

const QList<WorkEvidenceRow*>& WorkEvidenceSurface::evidenceRows() const
{
    return m_evidenceRows->rows();
}

const QList<WorkMemoryReviewRow*>& WorkEvidenceSurface::memoryRows() const
{
    return m_memoryRows->rows();
}
