#pragma once

#include <QWidget>

class JexListScreenController;
class JexSectionHeader;
class MessageBar;
class QGridLayout;
class QScrollArea;
class QVBoxLayout;

// Draws one of the hub's list modules from its controller: the section header, a divider and, in a scroll area, the
// three figures followed by the module's lists or its grid of agent cards.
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

private:
    void refresh();
    void layOutGrid();

    JexListScreenController* m_controller;
    JexSectionHeader* m_header;
    MessageBar* m_error;
    QScrollArea* m_scroll;
    QWidget* m_content = nullptr;
    QList<QWidget*> m_cards;
    QGridLayout* m_grid = nullptr;
    int m_gridColumns = 0;
};
