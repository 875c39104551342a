#pragma once

class QWidget;
class SettingsCard;
class SettingsController;

// The voice card: on-device speech readiness, the dictation switch and language, and the last speech failure.
class VoiceCards final
{
public:
    VoiceCards() = delete;

    static SettingsCard* voice(SettingsController* controller, QWidget* parent);
};
