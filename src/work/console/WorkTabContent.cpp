#include "work/console/WorkTabContent.h"

#include "ui/ComingSoon.h"
#include "ui/FocusChain.h"
#include "ui/MessageBar.h"
#include "work/console/WorkConsoleController.h"
#include "work/console/WorkConsoleRules.h"
#include "work/console/WorkDisplayLists.h"
#include "work/create/WorkCreateController.h"
#include "work/surfaces/DashboardWorkSurface.h"
#include "work/surfaces/WorkAgentsSurface.h"
#include "work/surfaces/WorkApprovalsSurface.h"
#include "work/surfaces/WorkBoardSurface.h"
#include "work/surfaces/WorkEvidenceSurface.h"
#include "work/surfaces/WorkInboxSurface.h"
#include "work/surfaces/WorkItemsTableSurface.h"
#include "work/surfaces/WorkTerminalChatSurface.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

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
    , m_stack(new QStackedWidget(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_notice = new MessageBar(this);
    m_notice->addLyingOver(m_layout);
    m_layout->addWidget(m_stack, 1);
    connect(m_notice, &MessageBar::dismissRequested, controller, &WorkConsoleController::dismissReviewNotice);
    connect(controller, &WorkConsoleController::reviewNoticeChanged, m_notice,
            [this] { m_notice->setText(m_controller->reviewNotice()); });
    connect(controller, &WorkConsoleController::selectedTabChanged, this, &WorkTabContent::showTab);
    connect(controller, &WorkConsoleController::snapshotChanged, this, [this] {
        ++m_snapshots;
        updateSurface();
    });
    showTab();
}

void WorkTabContent::showTab()
{
    const WorkConsoleTab tab = m_controller->selectedTab();
    if (m_tab == tab)
        return;
    m_tab = tab;
    QWidget*& surface = m_surfaces[tab];
    if (!surface) {
        surface = makeSurface(tab);
        m_stack->addWidget(surface);
        // Made after the console, its controls would come after the inspector in Tab's order: they go between the
        // tab bar and the session bar, where they show.
        FocusChain::keepInPlace(surface);
    }
    m_surface = surface;
    // Fed while it is still hidden: its new rows are then laid out once, at their width, as it is shown, where rows
    // made in a shown surface each lay themselves and their list out as they come.
    if (m_fed.value(surface, quint64(-1)) != m_snapshots)
        updateSurface();
    m_stack->setCurrentWidget(surface);
}

QWidget* WorkTabContent::makeSurface(WorkConsoleTab tab)
{
    QWidget* made = nullptr;
    const WorkConsoleConfig& config = m_controller->config();
    const QColor accent = QColor::fromRgb(config.accent);
    if (isDashboard(tab)) {
        made = new DashboardWorkSurface(config, workConsoleTabRawValue(tab), this);
    } else if (tab == WorkConsoleTab::Handoffs) {
        auto* padded = new QWidget(this);
        auto* layout = new QVBoxLayout(padded);
        layout->setContentsMargins(14, 14, 14, 14);
        layout->addWidget(new WorkItemsTableSurface(u"Handoffs"_s, u"No handoffs yet"_s,
                                                    u"Handoffs appear when created via work_item kind handoff."_s,
                                                    accent, padded));
        layout->addStretch(1);
        made = padded;
    } else if (tab == WorkConsoleTab::Processes) {
        made = new WorkBoardSurface(
            accent, u"No processes yet"_s,
            u"Processes appear here when an agent or you creates work_item rows for this context."_s, this);
    } else if (tab == WorkConsoleTab::Hiring) {
        made = new WorkBoardSurface(accent, u"No hiring work yet"_s,
                                    u"Hiring rows appear when work_item kind is hiring or screen."_s, this);
    } else if (tab == WorkConsoleTab::Tickets) {
        made = new WorkBoardSurface(
            accent, u"No tickets yet"_s,
            u"Tickets appear here when created via work_item with kind ticket, bug, support, or repro."_s, this);
    } else if (tab == WorkConsoleTab::Approvals) {
        auto* approvals = new WorkApprovalsSurface(accent, this);
        connect(approvals, &WorkApprovalsSurface::decisionStatusRequested, m_controller,
                &WorkConsoleController::setWorkDecisionStatus);
        connect(approvals, &WorkApprovalsSurface::itemDoneRequested, m_controller,
                &WorkConsoleController::markWorkItemDone);
        made = approvals;
    } else if (tab == WorkConsoleTab::Evidence) {
        auto* evidence = new WorkEvidenceSurface(accent, this);
        connect(evidence, &WorkEvidenceSurface::memoryStatusRequested, m_controller,
                &WorkConsoleController::setWorkMemoryStatus);
        made = evidence;
    } else if (tab == WorkConsoleTab::Inbox) {
        auto* inbox = new WorkInboxSurface(accent, this);
        connect(inbox, &WorkInboxSurface::queueDraftRequested, m_controller, [create = m_controller->create()] {
            create->beginQuickAction(u"Draft Reply"_s, u"approval-gated draft"_s);
        });
        made = inbox;
    } else if (tab == WorkConsoleTab::Agents) {
        auto* agents = new WorkAgentsSurface(accent, this);
        connect(agents, &WorkAgentsSurface::prepareRequested, m_controller,
                [controller = m_controller](const WorkAgentSeed& agent) { controller->prepareWorkAgentLaunch(agent); });
        made = agents;
    } else if (tab == WorkConsoleTab::TerminalChat) {
        made = new WorkTerminalChatSurface(m_controller, this);
    } else {
        made = new ComingSoon(workConsoleTabRawValue(tab), workConsoleTabIcon(tab), this);
    }
    return made;
}

void WorkTabContent::updateSurface()
{
    if (!m_tab)
        return;
    m_fed.insert(m_surface, m_snapshots);
    const WorkConsoleSnapshot& snapshot = m_controller->snapshot();
    // A tab's items come as the snapshot read them for it; one read before the context changed may lack them, and the
    // next brings them.
    const WorkTabItems* items = WorkDisplayLists::tabItems(snapshot, *m_tab);
    if (auto* dashboard = qobject_cast<DashboardWorkSurface*>(m_surface)) {
        dashboard->setMetrics(WorkDisplayLists::dashboardMetrics(snapshot));
        if (items && !items->lists.isEmpty())
            dashboard->setItems(items->lists.first());
    } else if (auto* board = qobject_cast<WorkBoardSurface*>(m_surface)) {
        if (items)
            board->setData(items->lanes, items->lists);
    } else if (auto* approvals = qobject_cast<WorkApprovalsSurface*>(m_surface)) {
        approvals->setData(snapshot.items, snapshot.asks, snapshot.decisions, WorkDisplayLists::queueTotals(snapshot));
    } else if (auto* evidence = qobject_cast<WorkEvidenceSurface*>(m_surface)) {
        evidence->setData(snapshot.evidence, snapshot.memory,
                          std::max(snapshot.counts.evidence, int(snapshot.evidence.size())));
    } else if (auto* inbox = qobject_cast<WorkInboxSurface*>(m_surface)) {
        // The messages of the context the snapshot was read for, once it is the selected one.
        const bool current = snapshot.contextFilter == m_controller->selectedPersistentContextId();
        if (current)
            inbox->setMessages(snapshot.chat, std::max(snapshot.counts.messages, int(snapshot.chat.size())));
        else
            inbox->setMessages({});
    } else if (auto* agents = qobject_cast<WorkAgentsSurface*>(m_surface)) {
        agents->setAgents(snapshot.agents);
    } else if (*m_tab == WorkConsoleTab::Handoffs) {
        auto* table = m_surface->findChild<WorkItemsTableSurface*>();
        if (table && items && !items->lists.isEmpty())
            table->setItems(items->lists.first());
    }
}
