#pragma once

class QWidget;
class SettingsCard;
class SettingsController;

// The sync controls card (the upload to the web and a queued web pull) and the read-only sync health card.
class SyncCards final
{
public:
    SyncCards() = delete;

    static SettingsCard* control(SettingsController* controller, QWidget* parent);
    static SettingsCard* health(SettingsController* controller, QWidget* parent);
};
