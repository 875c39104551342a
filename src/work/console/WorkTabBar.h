#pragma once

#include "work/console/WorkConsoleTab.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class WorkConsoleController;

// The row of the tabs the selected context offers; pressing one selects it and does nothing else.
class WorkTabBar final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkTabBar(WorkConsoleController* controller, QWidget* parent = nullptr);

    void refresh();
    QList<WorkConsoleTab> shownTabs() const { return m_shown; }
    QAbstractButton* button(WorkConsoleTab tab) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WorkConsoleController* m_controller;
    QHBoxLayout* m_row;
    QList<WorkConsoleTab> m_shown;
    QList<QAbstractButton*> m_buttons;
};
