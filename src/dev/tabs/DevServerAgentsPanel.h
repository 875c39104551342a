#pragma once

#include <QWidget>

class ClampedText;
class DevProcessCounts;
class DevWorkspaceController;
class PillButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The Server Agents tab: whether the agent relay and tunnel run (counted in the process table on a worker at each
// refresh), the server account, the four buttons that type the relay, tunnel, dry-run and launch lines into new
// shell tabs, the agent's name, role and task, the worker contract and the safety note.
class DevServerAgentsPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit DevServerAgentsPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);

    DevProcessCounts* processCounts() const { return m_counts; }
    QList<PillButton*> actionButtons() const { return m_actions; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* roleField() const { return m_role; }
    QPlainTextEdit* taskEditor() const { return m_task; }
    QString relayText() const;
    QString tunnelText() const;

private:
    void refresh();

    DevWorkspaceController* m_controller;
    DevProcessCounts* m_counts;
    ClampedText* m_relay;
    ClampedText* m_tunnel;
    QList<PillButton*> m_actions;
    QLineEdit* m_name;
    QLineEdit* m_role;
    QPlainTextEdit* m_task;
};
