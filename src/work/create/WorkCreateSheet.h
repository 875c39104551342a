#pragma once

#include "work/create/WorkCreateFlow.h"

#include <QDialog>
#include <QList>

class PillButton;
class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class WorkBadge;
class WorkConsoleController;
class WorkCreateController;
class WorkText;

// The modal form of one create flow, 520 px wide: its fields, choices, the error line and Cancel and Save. It edits
// the create flow's form and keeps nothing of its own; Save is offered while the title is more than white space and
// no answer is awaited. Closing it in any way ends the flow.
class WorkCreateSheet final : public QDialog
{
    Q_OBJECT

public:
    WorkCreateSheet(WorkCreateFlow flow, WorkConsoleController* console, QWidget* parent = nullptr);

    WorkCreateFlow flow() const { return m_flow; }
    QLineEdit* titleField() const { return m_title; }
    QLineEdit* kindField() const { return m_kind; }
    QLineEdit* ownerField() const { return m_owner; }
    QPlainTextEdit* summaryField() const { return m_summary; }
    PillButton* saveButton() const { return m_save; }
    PillButton* cancelButton() const { return m_cancel; }
    QString heading() const;
    QString contextLine() const;
    QString errorText() const;
    bool showsError() const;
    // The chips of a choice row ("priority", "target" or "urgency"); empty when the flow has no such row.
    QList<QAbstractButton*> chips(const QString& row) const;
    // The values of the chips drawn as selected.
    QStringList selectedChips() const;

    void reject() override;

private:
    void refresh();
    QWidget* choiceRow(const QString& name, const QStringList& values, bool capitalize,
                       void (WorkCreateController::*set)(const QString&));

    WorkCreateFlow m_flow;
    WorkConsoleController* m_console;
    WorkCreateController* m_create;
    WorkText* m_contextLine;
    QLineEdit* m_title;
    QLineEdit* m_kind = nullptr;
    QLineEdit* m_owner = nullptr;
    QPlainTextEdit* m_summary;
    WorkText* m_error;
    PillButton* m_cancel;
    PillButton* m_save;
    QString m_heading;
    QList<std::pair<QString, QList<QAbstractButton*>>> m_choiceRows;
};
