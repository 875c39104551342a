#pragma once

#include <QDialog>
#include <QList>

class ConnectSheetController;
class MessageBar;
class QLineEdit;
class QPushButton;

// A credential sheet: heading, help text, its fields (labelled in the Slack and SMS sheets, secret ones hidden),
// the error of a connect that failed, and "Cancel" / "Connect" (the default button, enabled by the sheet's rule;
// "Connecting…" while the secret is being stored).
class ConnectSheet final : public QDialog
{
    Q_OBJECT

public:
    // The controller outlives the sheet.
    explicit ConnectSheet(ConnectSheetController* controller, QWidget* parent = nullptr);

    const QList<QLineEdit*>& fields() const { return m_fields; }
    QPushButton* connectButton() const { return m_connect; }
    QPushButton* cancelButton() const { return m_cancel; }
    MessageBar* errorBar() const { return m_error; }

public slots:
    void reject() override;

private:
    void refresh();

    ConnectSheetController* m_controller;
    QList<QLineEdit*> m_fields;
    MessageBar* m_error;
    QPushButton* m_cancel;
    QPushButton* m_connect;
};
