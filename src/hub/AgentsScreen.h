#pragma once

#include "hub/JexListScreenController.h"

// The Agents module: the agents registered for the assistant, as a grid of cards, searchable, with three figures
// and "Prepare Codex", which registers (or refreshes) the prepared "Jex Codex" agent; nothing is launched.
class AgentsScreen final : public JexListScreenController
{
    Q_OBJECT

public:
    AgentsScreen(LocalDB& db, const QString& dbPath, EngineManager* engine, DraftDispatcher* dispatcher = nullptr,
                 QObject* parent = nullptr);

    Header header() const override;
    QList<JexFigure> figures() const override;
    bool showsAgentGrid() const override { return true; }
    QList<WorkAgentRecord> gridAgents() const override;
    QString gridEmptyText() const override;
    void create() override;

protected:
    void startRead(WorkerRead& slot, const QString& path, const QString& search) override;

private:
    struct Rows
    {
        QList<WorkAgentRecord> agents;
        // Counted whole: the list stops at its limit. `found` is what the search found, every agent without one.
        int agentTotal = 0;
        int liveTotal = 0;
        int found = 0;
        int contexts = 0;
    };
    Rows m_rows;
};
