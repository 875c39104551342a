#pragma once

#include "AI/LocalAIAvailability.h"

#include <QTimer>
#include <QWidget>

class ClampedText;
class DevButton;
class DevWorkspaceController;
class PillButton;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

// The Assistant tab: signal tiles, the prompt editor, the assistant picker with "Context" and "Start", the context
// packet's rows, the selected shell's masked output with Save Memory, Bug From Terminal and Task From Terminal, and
// the voice readiness. Redrawn from the workspace's state after each change, coalesced.
class DevAssistantPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit DevAssistantPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);

    QPlainTextEdit* promptEditor() const { return m_prompt; }
    QList<DevButton*> targetButtons() const { return m_targets; }
    PillButton* contextButton() const { return m_context; }
    PillButton* startButton() const { return m_start; }
    // Save Memory, Bug From Terminal, Task From Terminal.
    QList<PillButton*> transcriptButtons() const { return m_transcriptButtons; }
    QString signalText(int index) const;
    QString previewText() const;
    QString errorText() const;

private:
    void scheduleRefresh();
    void refresh();
    void showOutcome(const QString& error);

    DevWorkspaceController* m_controller;
    QTimer m_coalesce;
    QGridLayout* m_signals;
    QList<ClampedText*> m_signalValues;
    QPlainTextEdit* m_prompt;
    QList<DevButton*> m_targets;
    PillButton* m_context;
    PillButton* m_start;
    QLabel* m_error;
    QVBoxLayout* m_contextRows;
    QWidget* m_contextRowsHolder = nullptr;
    // What the context rows show: a keystroke in the prompt leaves them as they are.
    QList<std::pair<QString, QString>> m_shownContext;
    QLabel* m_preview;
    QList<PillButton*> m_transcriptButtons;
    ClampedText* m_voice;
    LocalAIAvailabilitySnapshot m_readiness;
};
