#include "work/WorkTabContent.h"

#include "ui/ComingSoon.h"
#include "work/DashboardWorkSurface.h"
#include "work/WorkConsoleController.h"
#include "work/WorkDisplayLists.h"
#include "work/WorkItemsTableSurface.h"
#include "work/WorkTerminalChatSurface.h"

#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;

bool isDashboard(WorkConsoleTab tab)
{
    return tab == WorkConsoleTab::Finance || tab == WorkConsoleTab::Campaign || tab == WorkConsoleTab::Projects;
}
} // namespace

WorkTabContent::WorkTabContent(WorkConsoleController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(controller, &WorkConsoleController::selectedTabChanged, this, &WorkTabContent::showTab);
    connect(controller, &WorkConsoleController::snapshotChanged, this, &WorkTabContent::updateSurface);
    showTab();
}

void WorkTabContent::showTab()
{
    const WorkConsoleTab tab = m_controller->selectedTab();
    if (m_tab == tab)
        return;
    m_tab = tab;
    if (m_surface) {
        m_layout->removeWidget(m_surface);
        m_surface->hide();
        m_surface->deleteLater();
    }
    const WorkConsoleConfig& config = m_controller->config();
    if (isDashboard(tab)) {
        m_surface = new DashboardWorkSurface(config, workConsoleTabRawValue(tab), this);
    } else if (tab == WorkConsoleTab::Handoffs) {
        auto* padded = new QWidget(this);
        auto* layout = new QVBoxLayout(padded);
        layout->setContentsMargins(14, 14, 14, 14);
        layout->addWidget(new WorkItemsTableSurface(u"Handoffs"_s, u"No handoffs yet"_s,
                                                    u"Handoffs appear when created via work_item kind handoff."_s,
                                                    QColor::fromRgb(config.accent), padded));
        layout->addStretch(1);
        m_surface = padded;
    } else if (tab == WorkConsoleTab::TerminalChat) {
        m_surface = new WorkTerminalChatSurface(m_controller, this);
    } else {
        m_surface = new ComingSoon(workConsoleTabRawValue(tab), workConsoleTabIcon(tab), this);
    }
    m_layout->addWidget(m_surface);
    updateSurface();
}

void WorkTabContent::updateSurface()
{
    if (!m_tab)
        return;
    const WorkConsoleSnapshot& snapshot = m_controller->snapshot();
    if (auto* dashboard = qobject_cast<DashboardWorkSurface*>(m_surface)) {
        dashboard->setData(WorkDisplayLists::dashboardMetrics(snapshot), WorkDisplayLists::taskItems(snapshot.items));
    } else if (*m_tab == WorkConsoleTab::Handoffs) {
        if (auto* table = m_surface->findChild<WorkItemsTableSurface*>())
            table->setItems(WorkDisplayLists::handoffItems(snapshot.items));
    }
}
