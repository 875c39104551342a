#pragma once

class QWidget;
class SettingsCard;
class SettingsController;

// The calendar access card (one bridge row) and the included-calendars card (one checkbox per calendar).
class CalendarCards final
{
public:
    CalendarCards() = delete;

    static SettingsCard* access(SettingsController* controller, QWidget* parent);
    static SettingsCard* filters(SettingsController* controller, QWidget* parent);
};
