#include "dev/DevWorkspaceEnums.h"

#include <iterator>

namespace DevWorkspaceEnums {
template<class E> struct Entry
{
    E value;
    const char* rawValue;
    // The symbol, or the chip label of a scope; empty where the case has none.
    const char* extra;
};

constexpr Entry<DevWorkspaceTab> workspaceTabs[] = {
    { DevWorkspaceTab::Terminal, "Terminal", "terminal" },
    { DevWorkspaceTab::Assistant, "Assistant", "sparkles" },
    { DevWorkspaceTab::Browser, "Browser", "globe" },
    { DevWorkspaceTab::Srs, "SRS", "doc.text" },
    { DevWorkspaceTab::Tasks, "Tasks", "checklist" },
    { DevWorkspaceTab::Team, "Team", "person.2" },
    { DevWorkspaceTab::Memory, "Memory", "brain" },
    { DevWorkspaceTab::Server, "Server", "server.rack" },
    { DevWorkspaceTab::Health, "Health", "waveform.path.ecg" },
};

constexpr Entry<DevInspectorTab> inspectorTabs[] = {
    { DevInspectorTab::Team, "Team", "" },
    { DevInspectorTab::Tasks, "Tasks", "" },
    { DevInspectorTab::Activity, "Activity", "" },
    { DevInspectorTab::Context, "Context", "" },
};

constexpr Entry<TerminalWorkspaceScope> scopes[] = {
    { TerminalWorkspaceScope::All, "All", "All" },
    { TerminalWorkspaceScope::Local, "Local", "Mac" },
    { TerminalWorkspaceScope::Remote, "Remote", "Srv" },
    { TerminalWorkspaceScope::Asks, "Asks", "Ask" },
};

constexpr Entry<WorkAssistantTarget> assistantTargets[] = {
    { WorkAssistantTarget::Codex, "Codex", "terminal" },
    { WorkAssistantTarget::Claude, "Claude", "sparkles" },
    { WorkAssistantTarget::Terminal, "Terminal", "text.cursor" },
};

// The tables list their cases in declaration order, so a case's position is its row.
template<class E, std::size_t N> const Entry<E>& entry(const Entry<E> (&table)[N], E value)
{
    return table[static_cast<std::size_t>(value)];
}

template<class E, std::size_t N> QList<E> cases(const Entry<E> (&table)[N])
{
    QList<E> list;
    for (const Entry<E>& row : table)
        list << row.value;
    return list;
}

template<class E, std::size_t N> std::optional<E> fromRawValue(const Entry<E> (&table)[N], const QString& rawValue)
{
    for (const Entry<E>& row : table) {
        if (rawValue == QLatin1String(row.rawValue))
            return row.value;
    }
    return std::nullopt;
}
} // namespace DevWorkspaceEnums

using namespace DevWorkspaceEnums;

const QList<DevWorkspaceTab>& allDevWorkspaceTabs()
{
    static const QList<DevWorkspaceTab> list = cases(workspaceTabs);
    return list;
}

QString devWorkspaceTabRawValue(DevWorkspaceTab tab)
{
    return QString::fromLatin1(entry(workspaceTabs, tab).rawValue);
}

QString devWorkspaceTabSymbol(DevWorkspaceTab tab)
{
    return QString::fromLatin1(entry(workspaceTabs, tab).extra);
}

std::optional<DevWorkspaceTab> devWorkspaceTabFromRawValue(const QString& rawValue)
{
    return fromRawValue(workspaceTabs, rawValue);
}

const QList<DevInspectorTab>& allDevInspectorTabs()
{
    static const QList<DevInspectorTab> list = cases(inspectorTabs);
    return list;
}

QString devInspectorTabRawValue(DevInspectorTab tab)
{
    return QString::fromLatin1(entry(inspectorTabs, tab).rawValue);
}

std::optional<DevInspectorTab> devInspectorTabFromRawValue(const QString& rawValue)
{
    return fromRawValue(inspectorTabs, rawValue);
}

const QList<TerminalWorkspaceScope>& allTerminalWorkspaceScopes()
{
    static const QList<TerminalWorkspaceScope> list = cases(scopes);
    return list;
}

QString terminalWorkspaceScopeRawValue(TerminalWorkspaceScope scope)
{
    return QString::fromLatin1(entry(scopes, scope).rawValue);
}

QString terminalWorkspaceScopeChipLabel(TerminalWorkspaceScope scope)
{
    return QString::fromLatin1(entry(scopes, scope).extra);
}

std::optional<TerminalWorkspaceScope> terminalWorkspaceScopeFromRawValue(const QString& rawValue)
{
    return fromRawValue(scopes, rawValue);
}

const QList<WorkAssistantTarget>& allWorkAssistantTargets()
{
    static const QList<WorkAssistantTarget> list = cases(assistantTargets);
    return list;
}

QString workAssistantTargetRawValue(WorkAssistantTarget target)
{
    return QString::fromLatin1(entry(assistantTargets, target).rawValue);
}

QString workAssistantTargetSymbol(WorkAssistantTarget target)
{
    return QString::fromLatin1(entry(assistantTargets, target).extra);
}

std::optional<WorkAssistantTarget> workAssistantTargetFromRawValue(const QString& rawValue)
{
    return fromRawValue(assistantTargets, rawValue);
}
