#include "dev/workspace/DevWorkspaceEnums.h"

#include <span>

namespace DevWorkspaceEnums {
template<class E> struct Entry
{
    E value;
    const char* rawValue;
    const char* label;
};

// Each table lists its cases in declaration order, so a case's position is its row.
template<class E> std::span<const Entry<E>> rows();

template<> std::span<const Entry<DevWorkspaceTab>> rows()
{
    static constexpr Entry<DevWorkspaceTab> table[] = {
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
    return table;
}

template<> std::span<const Entry<DevInspectorTab>> rows()
{
    static constexpr Entry<DevInspectorTab> table[] = {
        { DevInspectorTab::Team, "Team", "" },
        { DevInspectorTab::Tasks, "Tasks", "" },
        { DevInspectorTab::Activity, "Activity", "" },
        { DevInspectorTab::Context, "Context", "" },
    };
    return table;
}

template<> std::span<const Entry<TerminalWorkspaceScope>> rows()
{
    static constexpr Entry<TerminalWorkspaceScope> table[] = {
        { TerminalWorkspaceScope::All, "All", "All" },
        { TerminalWorkspaceScope::Local, "Local", "Mac" },
        { TerminalWorkspaceScope::Remote, "Remote", "Srv" },
        { TerminalWorkspaceScope::Asks, "Asks", "Ask" },
    };
    return table;
}

template<> std::span<const Entry<WorkAssistantTarget>> rows()
{
    static constexpr Entry<WorkAssistantTarget> table[] = {
        { WorkAssistantTarget::Codex, "Codex", "terminal" },
        { WorkAssistantTarget::Claude, "Claude", "sparkles" },
        { WorkAssistantTarget::Terminal, "Terminal", "text.cursor" },
    };
    return table;
}

template<class E> const Entry<E>& entry(E value)
{
    return rows<E>()[static_cast<std::size_t>(value)];
}
} // namespace DevWorkspaceEnums

using namespace DevWorkspaceEnums;

template<class E> const QList<E>& DevEnumTable<E>::all()
{
    static const QList<E> list = [] {
        QList<E> cases;
        for (const Entry<E>& row : rows<E>())
            cases << row.value;
        return cases;
    }();
    return list;
}

template<class E> QString DevEnumTable<E>::rawValue(E value)
{
    return QString::fromLatin1(entry(value).rawValue);
}

template<class E> QString DevEnumTable<E>::label(E value)
{
    return QString::fromLatin1(entry(value).label);
}

template<class E> std::optional<E> DevEnumTable<E>::fromRawValue(const QString& rawValue)
{
    for (const Entry<E>& row : rows<E>()) {
        if (rawValue == QLatin1String(row.rawValue))
            return row.value;
    }
    return std::nullopt;
}

template struct DevEnumTable<DevWorkspaceTab>;
template struct DevEnumTable<DevInspectorTab>;
template struct DevEnumTable<TerminalWorkspaceScope>;
template struct DevEnumTable<WorkAssistantTarget>;
