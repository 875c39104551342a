#pragma once

#include "browserqa/BrowserTabActions.h"
#include "db/DevRows.h"
#include "db/OpsRows.h"
#include "db/WorkRows.h"
#include "dev/workspace/DevWorkspaceEnums.h"

#include <QList>
#include <QString>

#include <optional>

class JexTerminalSession;

// Everything one developer workspace shows and edits, with its defaults. Loaded rows are copies of database rows,
// replaced by each refresh; nothing here is stored in preferences or files, and every new workspace starts from
// these defaults. The sessions are the session store's: the list holds the workspace's own there.
struct DevWorkspaceState
{
    // ---- The ops relay, as last loaded ----------------------------------------------------------------------------
    QList<OpsProjectRow> projects;
    QList<OpsTabRow> tabs;
    // Of the project the last read landed on: the newest 60 updates, at most 80 asks, answered ones too.
    QList<OpsUpdateRow> updates;
    QList<OpsAskRow> asks;
    int openAskTotal = 0; // every project's open asks, also those past the list's limit
    // With none, the first project counts as selected.
    std::optional<QString> selectedProjectId;

    // ---- Local shells, newest first -------------------------------------------------------------------------------
    QList<JexTerminalSession*> localSessions;
    std::optional<QString> selectedLocalSessionId;

    // ---- What shows -----------------------------------------------------------------------------------------------
    TerminalWorkspaceScope scope = TerminalWorkspaceScope::All;
    DevWorkspaceTab workspaceTab = DevWorkspaceTab::Terminal;
    DevInspectorTab inspectorTab = DevInspectorTab::Team;
    bool inspectorCollapsed = false;
    QString search; // the rail's search field

    // ---- The selected project's dev rows --------------------------------------------------------------------------
    // Its work context of module "dev": the context of every work record the workspace writes.
    std::optional<QString> selectedWorkContextId;
    std::optional<DevSRSRow> devSRS;
    QList<WorkItemRecord> devWorkItems; // at most 80
    QList<WorkMemoryRecord> devMemory; // at most 60
    QList<WorkAgentRecord> devAgents; // at most 40
    QList<WorkDecisionRecord> devDecisions; // at most 40
    QList<DevBrowserSessionRow> devBrowserSessions; // at most 10
    // What the panels show by kind, status or source, each list read on its own (DevProjectRows), and the figures.
    QList<WorkItemRecord> devBugs; // at most 80
    QList<QList<WorkItemRecord>> devLaneItems; // per Tasks lane, its first cards
    QList<WorkMemoryRecord> devApprovedMemory; // at most 60
    QList<WorkMemoryRecord> devOtherMemory; // at most 60
    DevWorkCounts devCounts;

    // ---- Browser tab and its bug sheet ----------------------------------------------------------------------------
    // While it still holds exactly the default, a refresh puts in the newest browser session's address.
    QString browserURL = QStringLiteral("https://");
    QString bugNote;
    bool browserBugSheetPresented = false;
    QString browserBugTitle;
    QString browserBugSeverity = QStringLiteral("high");
    QString browserBugOwner = QStringLiteral("unassigned");
    // The capture of a Create Bug Task whose work item was not written; the next press files it again.
    std::optional<BrowserBugCapture> pendingBugCapture;
    // Create Bug Task is writing its record and rows.
    bool bugFiling = false;

    // ---- Project editor sheet -------------------------------------------------------------------------------------
    bool projectSheetPresented = false;
    std::optional<QString> projectEditingId; // none while a new project is drafted
    QString projectDraftName;
    QString projectDraftSlug;
    QString projectDraftGoal;
    QString projectDraftRepoPath;
    QString projectDraftControlDir;
    QString projectDraftCategory = QStringLiteral("Qorv");
    QString projectDraftHost = QStringLiteral("mac");
    QString projectDraftStatus = QStringLiteral("active");
    int projectDraftPriority = 3;

    // ---- Ask and order sheets -------------------------------------------------------------------------------------
    bool askSheetPresented = false;
    QString askDraftQuestion;
    QString askDraftUrgency = QStringLiteral("normal");
    QString askDraftTarget = QStringLiteral("Human/agent");
    std::optional<QString> askDraftError;
    bool askDraftBusy = false;
    bool orderSheetPresented = false;
    QString orderDraftBody;
    QString orderDraftTarget = QStringLiteral("Project");
    std::optional<QString> orderDraftError;

    // ---- Memory editor, assistant launcher, server agents ---------------------------------------------------------
    QString memoryDraft;
    QString memoryDraftKind = QStringLiteral("fact");
    QString assistantPrompt;
    WorkAssistantTarget assistantTarget = WorkAssistantTarget::Codex;
    QString serverAgentName = QStringLiteral("worker-01");
    QString serverAgentRole = QStringLiteral("implementer");
    QString serverAgentTask;
};

// The four sheets of the workspace; each shows while its flag in the state is set.
enum class DevWorkspaceSheet { BrowserBug, ProjectEditor, OpsAsk, OpsOrder };

// The state's flag of a sheet.
inline bool DevWorkspaceState::*sheetFlag(DevWorkspaceSheet sheet)
{
    switch (sheet) {
    case DevWorkspaceSheet::BrowserBug:
        return &DevWorkspaceState::browserBugSheetPresented;
    case DevWorkspaceSheet::ProjectEditor:
        return &DevWorkspaceState::projectSheetPresented;
    case DevWorkspaceSheet::OpsAsk:
        return &DevWorkspaceState::askSheetPresented;
    case DevWorkspaceSheet::OpsOrder:
        break;
    }
    return &DevWorkspaceState::orderSheetPresented;
}

inline bool sheetPresented(const DevWorkspaceState& state, DevWorkspaceSheet sheet)
{
    return state.*sheetFlag(sheet);
}
