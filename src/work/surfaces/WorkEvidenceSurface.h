#pragma once

#include "ui/KeyedRows.h"
#include "work/console/WorkSeeds.h"

#include <QColor>
#include <QScrollArea>

#include <memory>
#include <optional>

class WorkEvidenceRow;
class WorkMemoryReviewRow;
class WorkQueueCard;

// The Evidence tab: the context's evidence (read only) beside its memory proposals, which are approved or rejected
// one by one through memoryStatusRequested. Rows are kept by id.
class WorkEvidenceSurface final : public QScrollArea
{
    Q_OBJECT

public:
    explicit WorkEvidenceSurface(const QColor& accent, QWidget* parent = nullptr);
    ~WorkEvidenceSurface() override;

    // The evidence badge counts `evidenceTotal` when the list stops at a limit, else the list.
    void setData(const QList<WorkEvidenceSeed>& evidence, const QList<WorkMemorySeed>& memories,
                 std::optional<int> evidenceTotal = std::nullopt);

    WorkQueueCard* evidenceCard() const { return m_evidence; }
    WorkQueueCard* memoryCard() const { return m_memory; }
    const QList<WorkEvidenceRow*>& evidenceRows() const;
    const QList<WorkMemoryReviewRow*>& memoryRows() const;

signals:
    void memoryStatusRequested(const WorkMemorySeed& memory, const QString& status);

private:
    QColor m_accent;
    WorkQueueCard* m_evidence;
    WorkQueueCard* m_memory;
    std::unique_ptr<KeyedRows<WorkEvidenceSeed, WorkEvidenceRow>> m_evidenceRows;
    std::unique_ptr<KeyedRows<WorkMemorySeed, WorkMemoryReviewRow>> m_memoryRows;
};
