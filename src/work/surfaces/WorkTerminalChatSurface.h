#pragma once

#include <QWidget>

class JexTerminalSession;
class JexTerminalSessionView;
class QStackedWidget;
class QVBoxLayout;
class WorkConsoleController;
class WorkSessionStrip;
class WorkTerminalChatPane;

// The Terminal Chat tab: on the left the terminal column, the strip of sessions over the selected local shell, or the
// selected context's summary lines and the approval gate while the console has no shell; on the right, 320 px wide,
// the chat about the selected context.
class WorkTerminalChatSurface final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkTerminalChatSurface(WorkConsoleController* controller, QWidget* parent = nullptr);

    WorkTerminalChatPane* pane() const { return m_pane; }
    QStringList transcriptLines() const;
    WorkSessionStrip* strip() const { return m_strip; }
    // The local shell shown in the terminal column; none while the summary shows.
    JexTerminalSession* shownSession() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void showSession();

    WorkConsoleController* m_controller;
    QVBoxLayout* m_lines;
    QStringList m_shownLines;
    WorkTerminalChatPane* m_pane;
    WorkSessionStrip* m_strip;
    QStackedWidget* m_terminalStack;
    JexTerminalSessionView* m_session;
};
