#pragma once

#include <QDialog>

class ComposeController;
class MessageBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The compose sheet: an account picker, the recipient in the form of the account's channel, the message, and
// "Cancel" / "Queue draft". It draws the controller's inputs, placeholder, validity and failure and forwards every
// edit and both buttons; the sheet closes itself when the controller asks it to.
class ComposeSheet final : public QDialog
{
    Q_OBJECT

public:
    // The controller outlives the sheet.
    explicit ComposeSheet(ComposeController* controller, QWidget* parent = nullptr);

    // Absent (null) while there is no account to pick.
    QComboBox* accountPicker() const { return m_picker; }
    QLineEdit* recipientField() const { return m_recipient; }
    QPlainTextEdit* messageField() const { return m_message; }
    QPushButton* queueButton() const { return m_queue; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Why the draft was not queued, above the buttons while there is such a failure.
    MessageBar* errorBar() const { return m_error; }

    // A picker entry: the account's name, a middle dot and the full name of its channel ("Sales · WhatsApp").
    static QString pickerTitle(const QString& accountName, const QString& channelFullName);

public slots:
    // Escape: the same as "Cancel".
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void fitMessageHeight();

    ComposeController* m_controller;
    QComboBox* m_picker = nullptr;
    QLineEdit* m_recipient = nullptr;
    QPlainTextEdit* m_message = nullptr;
    MessageBar* m_error;
    QPushButton* m_cancel;
    QPushButton* m_queue;
};
