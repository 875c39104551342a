#pragma once

#include <QWidget>

class MessageBar;
class OpsFinanceController;
class QLineEdit;
class QVBoxLayout;
class WorkText;

// The Ops finance screen: the header with the counts, the search field and "Approval", then four figures, the table
// of finance work items (filtered by the search) and the first six finance decisions and pieces of evidence. Drawn
// from the controller's snapshot; it runs no SQL.
class OpsFinanceScreen final : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of `controller`.
    explicit OpsFinanceScreen(OpsFinanceController* controller, QWidget* parent = nullptr);

    OpsFinanceController* controller() const { return m_controller; }
    QLineEdit* searchField() const { return m_search; }
    QString countsLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    OpsFinanceController* m_controller;
    WorkText* m_counts;
    QLineEdit* m_search;
    MessageBar* m_message;
    QVBoxLayout* m_content;
};
