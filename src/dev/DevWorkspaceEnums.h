#pragma once

#include <QList>
#include <QString>

#include <optional>

// The four small choices the developer workspace's state is built from. Each has a text raw value (constructed back
// only from exactly that text, case-sensitive) and lists its cases in declaration order. They live together because
// each is a handful of table rows and nothing else.

// The workbench tabs; the raw value is the tab's title. Default Terminal.
enum class DevWorkspaceTab { Terminal, Assistant, Browser, Srs, Tasks, Team, Memory, Server, Health };

const QList<DevWorkspaceTab>& allDevWorkspaceTabs();
QString devWorkspaceTabRawValue(DevWorkspaceTab tab);
// Symbol name of the tab's label (see Icon).
QString devWorkspaceTabSymbol(DevWorkspaceTab tab);
std::optional<DevWorkspaceTab> devWorkspaceTabFromRawValue(const QString& rawValue);

// The panels of the right inspector; the raw value is the label of its tab strip. Default Team.
enum class DevInspectorTab { Team, Tasks, Activity, Context };

const QList<DevInspectorTab>& allDevInspectorTabs();
QString devInspectorTabRawValue(DevInspectorTab tab);
std::optional<DevInspectorTab> devInspectorTabFromRawValue(const QString& rawValue);

// Which projects the rail lists. The chips show short labels that differ from the raw values. Default All.
enum class TerminalWorkspaceScope { All, Local, Remote, Asks };

const QList<TerminalWorkspaceScope>& allTerminalWorkspaceScopes();
QString terminalWorkspaceScopeRawValue(TerminalWorkspaceScope scope);
QString terminalWorkspaceScopeChipLabel(TerminalWorkspaceScope scope);
std::optional<TerminalWorkspaceScope> terminalWorkspaceScopeFromRawValue(const QString& rawValue);

// Where the assistant launcher sends its context packet; the raw value is the button's title. Default Codex.
enum class WorkAssistantTarget { Codex, Claude, Terminal };

const QList<WorkAssistantTarget>& allWorkAssistantTargets();
QString workAssistantTargetRawValue(WorkAssistantTarget target);
QString workAssistantTargetSymbol(WorkAssistantTarget target);
std::optional<WorkAssistantTarget> workAssistantTargetFromRawValue(const QString& rawValue);
