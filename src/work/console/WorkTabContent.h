#pragma once

#include "work/console/WorkConsoleTab.h"

#include <QHash>
#include <QWidget>

#include <optional>

class MessageBar;
class QStackedWidget;
class QVBoxLayout;
class WorkConsoleController;

// The surface of the selected tab, fed from the console's lists: the dashboard for the finance, campaign and
// projects tabs, the boards, the handoffs table, the approvals and evidence queues, and the terminal chat; above it,
// the notice of a review action that changed nothing. A tab's surface is built at its first showing and kept, so a
// switch back rebuilds nothing; a new snapshot updates the one shown, and a kept one when it is shown again.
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
    QWidget* makeSurface(WorkConsoleTab tab);
    void updateSurface();

    WorkConsoleController* m_controller;
    QVBoxLayout* m_layout;
    MessageBar* m_notice;
    std::optional<WorkConsoleTab> m_tab;
    QStackedWidget* m_stack;
    QWidget* m_surface = nullptr;
    QHash<WorkConsoleTab, QWidget*> m_surfaces;
    // Snapshots shown so far, and the count each kept surface was last fed at.
    quint64 m_snapshots = 0;
    QHash<QWidget*, quint64> m_fed;
};
