#pragma once

#include <QString>

// The head of a Settings card: its symbol, its tint, its title and its subtitle. Pure functions over the state they
// name.
struct SettingsCardHead
{
    enum class Tint { Primary, Muted, Warning, Success };

    QString icon;
    Tint tint = Tint::Primary;
    QString title;
    QString subtitle;

    bool operator==(const SettingsCardHead&) const = default;

    // The web workspace's host name, fixed: it does not follow a configured base address.
    static QString webHost();

    static SettingsCardHead account(bool signedIn, bool webRejected);
    static SettingsCardHead workspaces(qsizetype rows);
    static SettingsCardHead webAccounts();
    static SettingsCardHead assistant(const QString& availableName);
    static SettingsCardHead voice();
    static SettingsCardHead calendarAccess(bool granted, qsizetype events);
    static SettingsCardHead calendarFilters(qsizetype calendars);
    static SettingsCardHead syncControl(bool signedIn, const QString& statusLine);
    static SettingsCardHead syncHealth(qsizetype rows);
    static SettingsCardHead approveFromChat(const QString& selectedChatId);
    static SettingsCardHead approvalQueue(qsizetype pendingItems);
    static SettingsCardHead localAccess();
    static SettingsCardHead mcp(bool running);
    static SettingsCardHead general();
};
