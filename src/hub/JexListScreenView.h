#pragma once

#include "db/WorkRows.h"
#include "hub/JexListRow.h"

#include <QWidget>

class JexAgentCard;
class EmptyState;
class JexListScreenController;
class JexRecordList;
class JexSectionHeader;
class MessageBar;
class QGridLayout;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

// Draws one of the hub's list modules from its controller: the section header, a divider and, in a scroll area, the
// three figures followed by the module's lists or its grid of agent cards. A refresh changes only what differs: a
// keystroke in the search removes and adds rows, and a read that found nothing new touches no widget.
class JexListScreenView final : public QWidget
{
    Q_OBJECT

public:
    // The view owns the controller.
    explicit JexListScreenView(JexListScreenController* controller, QWidget* parent = nullptr);

    JexListScreenController* controller() const { return m_controller; }
    JexSectionHeader* header() const { return m_header; }
    QWidget* content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void showFigures(const QList<JexFigure>& figures);
    void showLists(const QList<JexRecordListData>& lists);
    void showAgents(const QList<WorkAgentRecord>& agents);
    void layOutGrid(bool force = false);

    JexListScreenController* m_controller;
    JexSectionHeader* m_header;
    MessageBar* m_error;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QVBoxLayout* m_column;
    QHBoxLayout* m_stats;
    QList<JexFigure> m_figures;
    QList<JexRecordList*> m_lists;
    EmptyState* m_gridEmpty;
    QGridLayout* m_grid;
    // The cards in the order shown, and each agent's record and card by the agent's id.
    QList<JexAgentCard*> m_cards;
    QHash<QString, std::pair<WorkAgentRecord, JexAgentCard*>> m_cardsById;
    int m_gridColumns = 0;
};
