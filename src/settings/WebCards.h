#pragma once

class QWidget;
class SettingsCard;
class SettingsController;

// The account, workspaces and web accounts cards: this computer's session with the web workspace, the active
// workspace and the accounts the web workspace has connected. Built from the controller's stores as they are now.
class WebCards final
{
public:
    WebCards() = delete;

    static SettingsCard* account(SettingsController* controller, QWidget* parent);
    static SettingsCard* workspaces(SettingsController* controller, QWidget* parent);
    static SettingsCard* webAccounts(SettingsController* controller, QWidget* parent);
};
