#pragma once

#include <QWidget>

class SessionStore;

// The sign-in wall that fills the main window while the session has no token.
class LoginWallView final : public QWidget
{
    Q_OBJECT

public:
    explicit LoginWallView(SessionStore* session, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SessionStore* m_session;
};
