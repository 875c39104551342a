#pragma once

#include <QString>

class JexAI;
class QFontMetrics;
class QWidget;
class SettingsCard;
class SettingsController;

// The cards of the AI section: which assistant back-end answers now and in which order they are tried.
class AssistantCards final
{
public:
    AssistantCards() = delete;

    // Read-only; asks the back-ends at each refresh (a file test on a few paths, no process started).
    static SettingsCard* route(const JexAI& ai, QWidget* parent);
    // A path in at most two lines of `width`: as much of its start as fits on the first, and its end on the second,
    // shortened in the middle when the two do not hold it all.
    static QString twoLinePath(const QString& path, const QFontMetrics& metrics, int width);
};
