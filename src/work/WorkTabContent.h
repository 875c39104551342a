#pragma once

#include "work/WorkConsoleTab.h"

#include <QWidget>

#include <optional>

class MessageBar;
class QVBoxLayout;
class WorkConsoleController;

// The surface of the selected tab, fed from the console's lists: the dashboard for the finance, campaign and
// projects tabs, the boards, the handoffs table, the approvals and evidence queues, and the terminal chat; above it,
// the notice of a review action that changed nothing. A new tab builds its surface
// afresh; a new snapshot updates the one shown.
class WorkTabContent final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkTabContent(WorkConsoleController* controller, QWidget* parent = nullptr);

    std::optional<WorkConsoleTab> shownTab() const { return m_tab; }
    QWidget* surface() const { return m_surface; }
    // Why the last review action changed nothing, while it is not dismissed.
    MessageBar* notice() const { return m_notice; }

private:
    void showTab();
    void updateSurface();

    WorkConsoleController* m_controller;
    QVBoxLayout* m_layout;
    MessageBar* m_notice;
    std::optional<WorkConsoleTab> m_tab;
    QWidget* m_surface = nullptr;
};
