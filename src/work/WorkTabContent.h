#pragma once

#include "work/WorkConsoleTab.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;
class WorkConsoleController;

// The surface of the selected tab, fed from the console's lists: the dashboard for the finance, campaign and
// projects tabs, the handoffs table, and a placeholder for the surfaces still to come. A new tab builds its surface
// afresh; a new snapshot updates the one shown.
class WorkTabContent final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkTabContent(WorkConsoleController* controller, QWidget* parent = nullptr);

    std::optional<WorkConsoleTab> shownTab() const { return m_tab; }
    QWidget* surface() const { return m_surface; }

private:
    void showTab();
    void updateSurface();

    WorkConsoleController* m_controller;
    QVBoxLayout* m_layout;
    std::optional<WorkConsoleTab> m_tab;
    QWidget* m_surface = nullptr;
};
