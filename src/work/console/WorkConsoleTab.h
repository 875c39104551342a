#pragma once

#include <QList>
#include <QString>

#include <optional>

// The tabs of the work console's main area, in declaration order. The raw value of a tab is its title.
enum class WorkConsoleTab {
    Campaign,
    Inbox,
    Projects,
    Tickets,
    Processes,
    Finance,
    Hiring,
    TerminalChat,
    Agents,
    Handoffs,
    Approvals,
    Evidence,
};

const QList<WorkConsoleTab>& allWorkConsoleTabs();
// The title ("Terminal Chat", ...).
QString workConsoleTabRawValue(WorkConsoleTab tab);
// Symbol name of the tab's icon (see Icon).
QString workConsoleTabIcon(WorkConsoleTab tab);
// Exact, case-sensitive match of a title; anything else names no tab.
std::optional<WorkConsoleTab> workConsoleTabFromRawValue(const QString& rawValue);
