#pragma once

#include "hub/JexListScreenController.h"

// The Flows module: the assistant's work items that concern automation flows, searchable, with three figures and
// "Create review", which records a review item in the most recently updated context.
class FlowsScreen final : public JexListScreenController
{
    Q_OBJECT

public:
    // An item is a flow item when its kind, title or summary, in any letter case, contains one of these.
    static const QStringList& keywords();

    FlowsScreen(LocalDB& db, const QString& dbPath, EngineManager* engine, DraftDispatcher* dispatcher = nullptr,
                QObject* parent = nullptr);

    Header header() const override;
    QList<JexFigure> figures() const override;
    QList<JexRecordListData> lists() const override;
    void create() override;

    // The flow items the search found, at most the list's limit.
    const QList<WorkItemRecord>& filteredItems() const;

protected:
    void startRead(WorkerRead& slot, const QString& path, const QString& search) override;

private:
    struct Rows
    {
        QList<WorkItemRecord> flowItems;
        // Counted whole: the list stops at its limit. `found` is what the search found, every flow item without one.
        int flowTotal = 0;
        int openTotal = 0;
        int found = 0;
        int contexts = 0;
    };
    Rows m_rows;
};
