#pragma once

#include <QString>

// The head of a Settings card whose body belongs to another part of the screen: its symbol, whether it is tinted
// with the primary colour or muted, its title and its subtitle. Pure functions over the state they name.
struct SettingsCardHead
{
    QString icon;
    bool muted = false;
    QString title;
    QString subtitle;

    bool operator==(const SettingsCardHead&) const = default;

    static SettingsCardHead syncHealth(qsizetype rows);
    static SettingsCardHead approveFromChat(const QString& selectedChatId);
    static SettingsCardHead approvalQueue(qsizetype pendingItems);
    static SettingsCardHead localAccess();
    static SettingsCardHead mcp(bool running);
    static SettingsCardHead general();
};
