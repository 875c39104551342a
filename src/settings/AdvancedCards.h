#pragma once

class QWidget;
class SettingsCard;
class SettingsController;

// The cards of the advanced section: local access to other apps on this computer, the MCP server and the general
// preferences.
class AdvancedCards final
{
public:
    AdvancedCards() = delete;

    static SettingsCard* localAccess(SettingsController* controller, QWidget* parent);
    static SettingsCard* mcp(SettingsController* controller, QWidget* parent);
    static SettingsCard* general(SettingsController* controller, QWidget* parent);
};
