#pragma once

#include <QDialog>

class OpsHomeController;
class PillButton;
class QPlainTextEdit;

// The answer sheet of an open ask, 460 px wide: the question, the answer editor, Cancel and Save Answer, which is
// offered only while the answer is more than blanks. A failed save leaves the sheet as it was.
class OpsAskAnswerSheet final : public QDialog
{
    Q_OBJECT

public:
    OpsAskAnswerSheet(OpsHomeController* controller, QWidget* parent = nullptr);

    QPlainTextEdit* answerField() const { return m_answer; }
    PillButton* saveButton() const { return m_save; }

    void reject() override;

private:
    OpsHomeController* m_controller;
    QPlainTextEdit* m_answer;
    PillButton* m_save;
};
