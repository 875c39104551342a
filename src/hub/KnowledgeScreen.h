#pragma once

#include "hub/JexListScreenController.h"

// The Knowledge module: the assistant's evidence, searchable, and below it the health rows that local sync jobs
// report; three figures and "Attach note", which adds a placeholder knowledge note to the evidence.
class KnowledgeScreen final : public JexListScreenController
{
    Q_OBJECT

public:
    KnowledgeScreen(LocalDB& db, const QString& dbPath, EngineManager* engine, DraftDispatcher* dispatcher = nullptr,
                    QObject* parent = nullptr);

    Header header() const override;
    QList<JexFigure> figures() const override;
    QList<JexRecordListData> lists() const override;
    void create() override;

    // The evidence the search found, at most the list's limit.
    const QList<WorkEvidenceRecord>& filteredEvidence() const;

protected:
    void startRead(WorkerRead& slot, const QString& path, const QString& search) override;

private:
    struct Rows
    {
        QList<WorkEvidenceRecord> evidence;
        // Counted whole: the list stops at its limit. `found` is what the search found, every row without one.
        int evidenceTotal = 0;
        int found = 0;
        QList<SyncHealthRow> syncHealth;
    };

    Rows m_rows;
};
