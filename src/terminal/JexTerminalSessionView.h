#pragma once

#include "terminal/JexTerminalSession.h"

#include <QPointer>
#include <QWidget>

class TerminalView;

// Shows a session's terminal inside a padded dark frame. Pointing it at another session shows that one's terminal,
// which keeps running: switching back shows the first shell as it was, screen and scroll-back included.
class JexTerminalSessionView final : public QWidget
{
    Q_OBJECT

public:
    explicit JexTerminalSessionView(JexTerminalSession* session, QWidget* parent = nullptr);

    JexTerminalSession* session() const { return m_session; }
    void setSession(JexTerminalSession* session);
    TerminalView* terminalView() const { return m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void attach();

    QPointer<JexTerminalSession> m_session;
    QPointer<TerminalView> m_view;
};
