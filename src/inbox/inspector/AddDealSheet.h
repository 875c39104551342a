#pragma once

#include "inbox/inspector/AddDealSheetController.h"
#include "inbox/inspector/InspectorButton.h"

#include <QDialog>

class MessageBar;
class QComboBox;
class QLineEdit;

// The add-deal form as a modal sheet over the inspector. "Add" submits through its controller and closes it once the
// deal is stored; a deal that was not stored leaves the sheet open as typed, the reason above the buttons. "Cancel"
// closes it. "Add" is disabled and dimmed while the name is blank.
class AddDealSheet final : public QDialog
{
    Q_OBJECT

public:
    AddDealSheet(const QString& contactName, AddDealSheetController::Submit onSubmit, QWidget* parent = nullptr);

    AddDealSheetController* controller() const { return m_controller; }
    QLineEdit* nameField() const { return m_name; }
    QComboBox* stagePicker() const { return m_stage; }
    QLineEdit* valueField() const { return m_value; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* cancelButton() const { return m_cancel; }
    MessageBar* errorBar() const { return m_error; }

private:
    void refreshAddButton();

    AddDealSheetController* m_controller;
    QLineEdit* m_name;
    QComboBox* m_stage;
    QLineEdit* m_value;
    MessageBar* m_error;
    InspectorButton* m_cancel;
    InspectorButton* m_add;
};
