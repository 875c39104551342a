#pragma once

#include <QList>
#include <QString>

#include <optional>

// The four small choices the developer workspace's state is built from. Each has a text raw value (constructed back
// only from exactly that text, case-sensitive) and lists its cases in declaration order. They live together because
// each is a handful of table rows and nothing else.

// The workbench tabs; the raw value is the tab's title. Default Terminal.
enum class DevWorkspaceTab { Terminal, Assistant, Browser, Srs, Tasks, Team, Memory, Server, Health };

// The panels of the right inspector; the raw value is the label of its tab strip. Default Team.
enum class DevInspectorTab { Team, Tasks, Activity, Context };

// Which projects the rail lists. The chips show short labels that differ from the raw values. Default All.
enum class TerminalWorkspaceScope { All, Local, Remote, Asks };

// Where the assistant launcher sends its context packet; the raw value is the button's title. Default Codex.
enum class WorkAssistantTarget { Codex, Claude, Terminal };

// One table per choice, read the same way for all four (defined for exactly these enums).
template<class E> struct DevEnumTable final
{
    static const QList<E>& all();
    static QString rawValue(E value);
    // The symbol name of a tab or target (see Icon), the chip label of a scope; empty where the case has none.
    static QString label(E value);
    static std::optional<E> fromRawValue(const QString& rawValue);
};

inline constexpr auto allDevWorkspaceTabs = &DevEnumTable<DevWorkspaceTab>::all;
inline constexpr auto devWorkspaceTabRawValue = &DevEnumTable<DevWorkspaceTab>::rawValue;
inline constexpr auto devWorkspaceTabSymbol = &DevEnumTable<DevWorkspaceTab>::label;
inline constexpr auto devWorkspaceTabFromRawValue = &DevEnumTable<DevWorkspaceTab>::fromRawValue;

inline constexpr auto allDevInspectorTabs = &DevEnumTable<DevInspectorTab>::all;
inline constexpr auto devInspectorTabRawValue = &DevEnumTable<DevInspectorTab>::rawValue;
inline constexpr auto devInspectorTabFromRawValue = &DevEnumTable<DevInspectorTab>::fromRawValue;

inline constexpr auto allTerminalWorkspaceScopes = &DevEnumTable<TerminalWorkspaceScope>::all;
inline constexpr auto terminalWorkspaceScopeRawValue = &DevEnumTable<TerminalWorkspaceScope>::rawValue;
inline constexpr auto terminalWorkspaceScopeChipLabel = &DevEnumTable<TerminalWorkspaceScope>::label;
inline constexpr auto terminalWorkspaceScopeFromRawValue = &DevEnumTable<TerminalWorkspaceScope>::fromRawValue;

inline constexpr auto allWorkAssistantTargets = &DevEnumTable<WorkAssistantTarget>::all;
inline constexpr auto workAssistantTargetRawValue = &DevEnumTable<WorkAssistantTarget>::rawValue;
inline constexpr auto workAssistantTargetSymbol = &DevEnumTable<WorkAssistantTarget>::label;
inline constexpr auto workAssistantTargetFromRawValue = &DevEnumTable<WorkAssistantTarget>::fromRawValue;
