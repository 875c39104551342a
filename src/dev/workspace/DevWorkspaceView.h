#pragma once

#include "base/CoalescedCall.h"
#include "dev/workspace/DevWorkspaceEnums.h"
#include "dev/workspace/DevWorkspaceState.h"

#include <QPointer>
#include <QWidget>

#include <map>

class DevProjectRail;
class DevWorkspaceController;
class DevWorkspaceTabBar;
class QDialog;
class QHBoxLayout;
class QVBoxLayout;

// The developer workspace: the project rail, the workbench (tab bar above the chosen tab's content) and the right
// inspector or its folded strip, side by side, with the sheets over them while their flags are set. Coming on
// screen starts the workspace's refresh. Ctrl+Shift+K focuses the project search, Ctrl+Shift+N opens a shell for
// the selected project, Ctrl+1 to Ctrl+4 choose the inspector's panel; a focused terminal lets them through. The
// workspace's changes are drawn once per turn of the event loop, however many arrive in it.
class DevWorkspaceView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int railWidth = 182;
    static constexpr int inspectorWidth = 222;
    static constexpr int collapsedInspectorWidth = 32;

    // Takes the controller as its child.
    explicit DevWorkspaceView(DevWorkspaceController* controller, QWidget* parent = nullptr);

    DevWorkspaceController* controller() const { return m_controller; }
    DevProjectRail* rail() const { return m_rail; }
    DevWorkspaceTabBar* tabBar() const { return m_tabBar; }
    QWidget* tabContent() const { return m_content; }
    QWidget* inspectorColumn() const { return m_inspector; }
    QDialog* sheet(DevWorkspaceSheet sheet) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void addShortcuts();
    void refresh();
    // The area's first control, else the area itself, so its shortcuts answer.
    void focusFirstControl();
    void showContent();
    void showInspector();
    void showSheets();

    DevWorkspaceController* m_controller;
    DevProjectRail* m_rail;
    DevWorkspaceTabBar* m_tabBar;
    QVBoxLayout* m_workbench;
    QWidget* m_content = nullptr;
    DevWorkspaceTab m_shownTab = DevWorkspaceTab::Terminal;
    QHBoxLayout* m_columns;
    QWidget* m_inspector = nullptr;
    bool m_shownCollapsed = false;
    std::map<DevWorkspaceSheet, QPointer<QDialog>> m_sheets;
    CoalescedCall m_changed { this, [this] { refresh(); } };
};
