#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class ThreadAssistantController;

// The summary strip between the assistant row and the message list: progress with Cancel, the notices (no text,
// no back-end with a Settings button, failure) and the finished summary with its citation labels. Takes no space
// while idle.
class ThreadSummaryPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit ThreadSummaryPanel(ThreadAssistantController* assistant, QWidget* parent = nullptr);

    // For tests.
    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    QLabel* citationLabel() const { return m_citations; }
    QPushButton* actionButton() const { return m_action; }
    QToolButton* dismissButton() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ThreadAssistantController* m_assistant;
    QLabel* m_icon = nullptr;
    QProgressBar* m_busy = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_model = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_citations = nullptr;
    QPushButton* m_action = nullptr;
    QToolButton* m_dismiss = nullptr;
};
