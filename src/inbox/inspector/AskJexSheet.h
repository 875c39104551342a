#pragma once

#include <QDialog>

class AskJexController;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;

// The modal sheet in which the user asks the assistant about the inspected contact and reads the answer. It draws
// its controller, which it owns; closing the sheet stops a question still being answered.
class AskJexSheet final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 520;

    AskJexSheet(AskJexController* controller, QWidget* parent = nullptr);

    AskJexController* controller() const { return m_controller; }
    // For tests.
    QLineEdit* questionField() const { return m_question; }
    QPushButton* askButton() const { return m_ask; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLabel* errorLabel() const { return m_error; }
    QLabel* answerLabel() const { return m_answer; }

private:
    void refresh();

    AskJexController* m_controller;
    QLabel* m_subtitle = nullptr;
    QLineEdit* m_question = nullptr;
    QPushButton* m_ask = nullptr;
    QProgressBar* m_busy = nullptr;
    QLabel* m_error = nullptr;
    QScrollArea* m_answerArea = nullptr;
    QLabel* m_answer = nullptr;
};
