#pragma once

#include <QDialog>

class AddAccountController;
class QLineEdit;
class QPushButton;

// The small sheet that names a new WhatsApp account: a name field, "Cancel" and "Add". It draws the controller's
// name and enablement and forwards the two buttons; the presenter decides what adding means after `accountAdded`.
// The sheet closes itself when the controller asks it to.
class AddAccountSheet final : public QDialog
{
    Q_OBJECT

public:
    // The controller outlives the sheet.
    explicit AddAccountSheet(AddAccountController* controller, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* cancelButton() const { return m_cancel; }

public slots:
    // Escape: the same as "Cancel".
    void reject() override;

private:
    void refresh();

    AddAccountController* m_controller;
    QLineEdit* m_name;
    QPushButton* m_cancel;
    QPushButton* m_add;
};
