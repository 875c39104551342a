#pragma once

#include "inbox/thread/ThreadAssistantPanel.h"

class QLabel;
class QPushButton;
class ThreadAssistantController;

// The draft panel above the composer: progress with Cancel, the missing back-end notice, the failure, and the
// preview of a reply draft, rewrite or translation with Accept, Replace and Undo. Only those put text into the
// composer; nothing here sends. Takes no space while idle.
class ThreadDraftPanel final : public ThreadAssistantPanel
{
    Q_OBJECT

public:
    explicit ThreadDraftPanel(ThreadAssistantController* assistant, QWidget* parent = nullptr);

    // For tests.
    QLabel* textLabel() const { return m_text; }
    QLabel* warningsLabel() const { return m_warnings; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* settingsButton() const { return m_settings; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* replaceButton() const { return m_replace; }
    QPushButton* undoButton() const { return m_undo; }

private:
    void refresh();

    QLabel* m_text = nullptr;
    QLabel* m_warnings = nullptr;
    QWidget* m_actions = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_settings = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_undo = nullptr;
};
