#pragma once

#include "work/create/WorkCreateFlow.h"

#include <QPointer>
#include <QWidget>

class WorkBottomSessionBar;
class WorkConsoleController;
class WorkContextRail;
class WorkCreateSheet;
class WorkHeader;
class WorkInspector;
class WorkTabBar;
class WorkTabContent;

// The work console screen: the context rail, the main area (header, tab bar, the selected tab's surface and the bar
// of recorded sessions) and, from 1120 px of width, the inspector column. It presents the create sheet while the create
// flow is open. The screen keeps no data: it draws its controller, which it owns.
class WorkModuleShell final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int inspectorMinimumWidth = 1120;

    // Takes `controller` as its child.
    explicit WorkModuleShell(WorkConsoleController* controller, QWidget* parent = nullptr);

    WorkConsoleController* controller() const { return m_controller; }
    WorkContextRail* rail() const { return m_rail; }
    WorkHeader* header() const { return m_header; }
    WorkTabBar* tabBar() const { return m_tabBar; }
    WorkTabContent* tabContent() const { return m_content; }
    WorkInspector* inspector() const { return m_inspectorContent; }
    WorkBottomSessionBar* sessionBar() const { return m_sessionBar; }
    bool showsInspector() const;
    WorkCreateSheet* createSheet() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncSheet();
    void syncInspector();

    WorkConsoleController* m_controller;
    WorkContextRail* m_rail;
    WorkHeader* m_header;
    WorkTabBar* m_tabBar;
    WorkTabContent* m_content;
    QWidget* m_inspectorDivider;
    QWidget* m_inspector;
    WorkInspector* m_inspectorContent;
    WorkBottomSessionBar* m_sessionBar;
    QPointer<WorkCreateSheet> m_sheet;
};
