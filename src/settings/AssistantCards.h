#pragma once

class JexAI;
class QWidget;
class SettingsCard;
class SettingsController;

// The cards of the AI section: which assistant back-end answers now and in which order they are tried.
class AssistantCards final
{
public:
    AssistantCards() = delete;

    // Read-only; asks the back-ends at each build (a file test on a few paths, no process started).
    static SettingsCard* route(const JexAI& ai, QWidget* parent);
};
