#pragma once

#include "inbox/thread/ThreadAssistantPanel.h"

class QLabel;
class QPushButton;
class ThreadAssistantController;

// The summary strip between the assistant row and the message list: progress with Cancel, the notices (no text,
// no back-end with a Settings button, failure) and the finished summary with its citation labels. Takes no space
// while idle.
class ThreadSummaryPanel final : public ThreadAssistantPanel
{
    Q_OBJECT

public:
    explicit ThreadSummaryPanel(ThreadAssistantController* assistant, QWidget* parent = nullptr);

    // For tests.
    QLabel* citationLabel() const { return m_citations; }
    QPushButton* actionButton() const { return m_action; }

private:
    void refresh();

    QLabel* m_citations = nullptr;
    QPushButton* m_action = nullptr;
};
