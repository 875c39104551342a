#include "dev/workspace/DevWorkspaceContent.h"

#include "dev/assistant/DevAssistantPanel.h"
#include "dev/browser/DevBrowserBugSheet.h"
#include "dev/browser/DevBrowserPanel.h"
#include "dev/inspector/DevInspector.h"
#include "dev/kit/DevPanelFrame.h"
#include "dev/sheets/DevOpsSheet.h"
#include "dev/sheets/DevProjectSheet.h"
#include "dev/tabs/DevHealthPanel.h"
#include "dev/tabs/DevMemoryPanel.h"
#include "dev/tabs/DevPlaceholderPanel.h"
#include "dev/tabs/DevServerAgentsPanel.h"
#include "dev/tabs/DevSrsPanel.h"
#include "dev/tabs/DevTasksPanel.h"
#include "dev/tabs/DevTeamPanel.h"
#include "dev/terminal/DevTerminalTab.h"
#include "dev/workspace/DevWorkspaceController.h"

QString DevWorkspaceContent::panelTitle(DevWorkspaceTab tab, WorkConsoleArea area)
{
    switch (tab) {
    case DevWorkspaceTab::Terminal:
        return {};
    case DevWorkspaceTab::Assistant:
        return workConsoleAreaLabel(area) + QStringLiteral(" Assistant");
    case DevWorkspaceTab::Browser:
        return QStringLiteral("Browser");
    case DevWorkspaceTab::Srs:
        return QStringLiteral("Living SRS");
    case DevWorkspaceTab::Tasks:
        return QStringLiteral("Tasks");
    case DevWorkspaceTab::Team:
        return QStringLiteral("Team");
    case DevWorkspaceTab::Memory:
        return QStringLiteral("Memory");
    case DevWorkspaceTab::Server:
        return QStringLiteral("Server Agents");
    case DevWorkspaceTab::Health:
        break;
    }
    return QStringLiteral("Health And Usage");
}

QString DevWorkspaceContent::panelSubtitle(DevWorkspaceTab tab)
{
    switch (tab) {
    case DevWorkspaceTab::Terminal:
        return {};
    case DevWorkspaceTab::Assistant:
        return QStringLiteral("Project-aware AI conversation launcher");
    case DevWorkspaceTab::Browser:
        return QStringLiteral("Chromium QA, evidence capture, and bug filing for the selected project");
    case DevWorkspaceTab::Srs:
        return QStringLiteral("Project requirements, modules, flows, and acceptance criteria");
    case DevWorkspaceTab::Tasks:
        return QStringLiteral("Dev work board fed by terminal evidence, browser QA, asks, and agents");
    case DevWorkspaceTab::Team:
        return QStringLiteral("Qorv workspace members, project terminals, agents, and handoffs");
    case DevWorkspaceTab::Memory:
        return QStringLiteral("Shared project knowledge for humans and coding agents");
    case DevWorkspaceTab::Server:
        return QStringLiteral("Bounded parallel workers through the local allowlisted relay");
    case DevWorkspaceTab::Health:
        break;
    }
    return QStringLiteral("Processes, accounts, server signals, and safety rules");
}

QWidget* DevWorkspaceContent::makePanel(DevWorkspaceTab tab, DevWorkspaceController* controller, QWidget* parent)
{
    // Each tab's panel is returned here once it is part of the application.
    switch (tab) {
    case DevWorkspaceTab::Browser:
        return new DevBrowserPanel(controller, parent);
    case DevWorkspaceTab::Srs:
        return new DevSrsPanel(controller, parent);
    case DevWorkspaceTab::Tasks:
        return new DevTasksPanel(controller, parent);
    case DevWorkspaceTab::Team:
        return new DevTeamPanel(controller, parent);
    case DevWorkspaceTab::Memory:
        return new DevMemoryPanel(controller, parent);
    case DevWorkspaceTab::Assistant:
        return new DevAssistantPanel(controller, parent);
    case DevWorkspaceTab::Server:
        return new DevServerAgentsPanel(controller, parent);
    case DevWorkspaceTab::Health:
        return new DevHealthPanel(controller, parent);
    default:
        return nullptr;
    }
}

QWidget* DevWorkspaceContent::makeTab(DevWorkspaceTab tab, DevWorkspaceController* controller, QWidget* parent)
{
    if (tab == DevWorkspaceTab::Terminal)
        return new DevTerminalTab(controller, parent);
    const QString title = panelTitle(tab, controller->context().area);
    QWidget* panel = makePanel(tab, controller, parent);
    if (!panel)
        panel = new DevPlaceholderPanel(title, parent);
    return new DevPanelFrame(controller, title, panelSubtitle(tab), panel, parent);
}

QWidget* DevWorkspaceContent::makeInspector(DevWorkspaceController* controller, QWidget* parent)
{
    return new DevInspector(controller, false, parent);
}

QWidget* DevWorkspaceContent::makeCollapsedInspector(DevWorkspaceController* controller, QWidget* parent)
{
    return new DevInspector(controller, true, parent);
}

int DevWorkspaceContent::sheetWidth(DevWorkspaceSheet sheet)
{
    switch (sheet) {
    case DevWorkspaceSheet::BrowserBug:
        return 620;
    case DevWorkspaceSheet::ProjectEditor:
        return 560;
    case DevWorkspaceSheet::OpsAsk:
    case DevWorkspaceSheet::OpsOrder:
        break;
    }
    return 520;
}

QString DevWorkspaceContent::sheetTitle(DevWorkspaceSheet sheet)
{
    switch (sheet) {
    case DevWorkspaceSheet::BrowserBug:
        return QStringLiteral("Submit Browser Bug");
    case DevWorkspaceSheet::ProjectEditor:
        return QStringLiteral("Project");
    case DevWorkspaceSheet::OpsAsk:
        return QStringLiteral("Create Ask");
    case DevWorkspaceSheet::OpsOrder:
        break;
    }
    return QStringLiteral("Create Order");
}

QWidget* DevWorkspaceContent::makeSheet(DevWorkspaceSheet sheet, DevWorkspaceController* controller, QWidget* parent)
{
    // Each sheet's form is returned here once it is part of the application.
    switch (sheet) {
    case DevWorkspaceSheet::ProjectEditor:
        return new DevProjectSheet(controller, parent);
    case DevWorkspaceSheet::OpsAsk:
        return new DevOpsSheet(DevOpsSheet::Kind::Ask, controller, parent);
    case DevWorkspaceSheet::OpsOrder:
        return new DevOpsSheet(DevOpsSheet::Kind::Order, controller, parent);
    case DevWorkspaceSheet::BrowserBug:
        return new DevBrowserBugSheet(controller, parent);
    }
    return new DevPlaceholderPanel(sheetTitle(sheet), parent);
}
