#pragma once

#include "work/ops/OpsHomeController.h"

#include <QDialog>

class PillButton;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class WorkText;

// The create sheet of the Ops home, 420 px wide: the flow's fields (title or question, kind, process, priority or
// urgency, the text editor), the error line and Cancel and Save. It edits the controller's form and keeps nothing of
// its own; Save is always offered, the checks run when it is pressed. Closing it in any way ends the flow.
class OpsHomeCreateSheet final : public QDialog
{
    Q_OBJECT

public:
    OpsHomeCreateSheet(OpsHomeCreateFlow flow, OpsHomeController* controller, QWidget* parent = nullptr);

    OpsHomeCreateFlow flow() const { return m_flow; }
    QLineEdit* titleField() const { return m_title; }
    QLineEdit* kindField() const { return m_kind; }
    QComboBox* processPicker() const { return m_process; }
    QPlainTextEdit* summaryField() const { return m_summary; }
    // The segmented choice of priority or urgency; empty for a process.
    QList<QAbstractButton*> choices() const { return m_choices; }
    PillButton* saveButton() const { return m_save; }
    QString errorText() const;
    bool showsError() const;
    QWidget* errorLine() const;

    void reject() override;

private:
    void refresh();

    OpsHomeCreateFlow m_flow;
    OpsHomeController* m_controller;
    QLineEdit* m_title;
    QLineEdit* m_kind = nullptr;
    QComboBox* m_process = nullptr;
    QList<QAbstractButton*> m_choices;
    QPlainTextEdit* m_summary;
    WorkText* m_error;
    PillButton* m_save;
};
