#pragma once

#include <QWidget>

class QVBoxLayout;
class WorkConsoleController;
class WorkTerminalChatPane;

// The Terminal Chat tab: on the left the terminal column, which shows the selected context's summary lines and the
// approval gate while no local shell is open; on the right, 320 px wide, the chat about the selected context.
class WorkTerminalChatSurface final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkTerminalChatSurface(WorkConsoleController* controller, QWidget* parent = nullptr);

    WorkTerminalChatPane* pane() const { return m_pane; }
    QStringList transcriptLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    WorkConsoleController* m_controller;
    QVBoxLayout* m_lines;
    QStringList m_shownLines;
    WorkTerminalChatPane* m_pane;
};
