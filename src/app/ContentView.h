#pragma once

#include <QWidget>

#include <functional>

class SessionStore;
class QVBoxLayout;

// The root view of the main window: the sign-in wall while the session has no token, the navigation shell once it
// has one (an empty token counts). Each switch builds the newly shown view afresh.
class ContentView final : public QWidget
{
    Q_OBJECT

public:
    using ViewFactory = std::function<QWidget*(QWidget* parent)>;

    ContentView(SessionStore* session, ViewFactory makeWall, ViewFactory makeShell, QWidget* parent = nullptr);

    QWidget* currentView() const { return m_current; }
    bool showsShell() const { return m_showsShell; }

    QSize sizeHint() const override;

signals:
    // Emitted each time the content is shown anew (at launch and after the window was closed and reopened).
    void appeared();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    SessionStore* m_session;
    ViewFactory m_makeWall;
    ViewFactory m_makeShell;
    QVBoxLayout* m_layout;
    QWidget* m_current = nullptr;
    bool m_showsShell = false;
};
