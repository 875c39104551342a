#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class SessionStore;

// The sign-in wall that fills the main window while the session has no token: e-mail and password, or the
// browser. It learns a sign-in's outcome only from the session's busy, lastError and token.
class LoginWallView final : public QWidget
{
    Q_OBJECT

public:
    explicit LoginWallView(SessionStore* session, QWidget* parent = nullptr);

    // The text without leading and trailing spaces and tabs; line breaks stay.
    static QString trimBlanks(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Starts the password sign-in when the button could be pressed: the same rules for Return in the password field.
    void submit();
    bool canSubmit() const;
    void refresh();
    void applyColors();

    SessionStore* m_session;
    QLineEdit* m_email;
    QLineEdit* m_password;
    QPushButton* m_signIn;
    QWidget* m_spinner;
    QLabel* m_signInLabel;
    QLabel* m_error;
    QPushButton* m_browser;
};
