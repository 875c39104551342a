#pragma once

#include "dev/inspector/DevInspectorPanels.h"
#include "dev/workspace/DevWorkspaceEnums.h"

#include <QTimer>
#include <QWidget>

#include <optional>

class ClampedText;
class DevButton;
class DevWorkspaceController;
class MessageBar;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The right inspector of the developer workspace. Open: a header ("<area> Control", the fold button and the
// selected project's host), the Team, Tasks, Activity and Context tab strip and the chosen panel in a scroll area;
// folded: a narrow strip with the button that opens it. The panels are redrawn after each change of what they read,
// coalesced; the two inspector values live in the workspace's state.
class DevInspector final : public QWidget
{
    Q_OBJECT

public:
    DevInspector(DevWorkspaceController* controller, bool collapsed, QWidget* parent = nullptr);

    bool collapsed() const { return m_collapsed; }
    // The fold button of the open column, or the open button of the strip.
    DevButton* toggleButton() const { return m_toggle; }
    QList<DevButton*> tabButtons() const { return m_tabButtons; }
    QString titleText() const;
    QString hostText() const;
    // The panel shown under the tab strip.
    QWidget* panel() const { return m_panel; }
    // What the last of the panel's presses could not do; empty when it succeeded or was dismissed.
    QString errorText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();

    DevWorkspaceController* m_controller;
    bool m_collapsed;
    DevButton* m_toggle = nullptr;
    QList<DevButton*> m_tabButtons;
    QLabel* m_title = nullptr;
    ClampedText* m_host = nullptr;
    MessageBar* m_error = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_panel = nullptr;
    DevInspectorTab m_shownTab = DevInspectorTab::Team;
    // What the panel on show was built from; nothing is built while it stays the same.
    std::optional<DevInspectorPanelRecords> m_shown;
    QTimer m_coalesce;
};
