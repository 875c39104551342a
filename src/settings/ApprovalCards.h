#pragma once

class QWidget;
class SettingsCard;
class SettingsController;

// The approve-from-chat card (the control-chat picker and its warning) and the read-only approval queue.
class ApprovalCards final
{
public:
    ApprovalCards() = delete;

    static SettingsCard* approveFromChat(SettingsController* controller, QWidget* parent);
    static SettingsCard* queue(SettingsController* controller, QWidget* parent);
};
