#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class MessageBar;
class OpsFinanceController;
class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;
class WorkText;

// The Ops finance screen: the header with the counts, the search field and "Approval", then four figures, the table
// of finance work items (filtered by the search) and the first six finance decisions and pieces of evidence. Drawn
// from the controller's snapshot; it runs no SQL. The rows are kept by their records' ids: every finance item has its
// row, a keystroke in the search hides and shows rows, and a refresh that found nothing new touches none.
class OpsFinanceScreen final : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of `controller`.
    explicit OpsFinanceScreen(OpsFinanceController* controller, QWidget* parent = nullptr);
    ~OpsFinanceScreen() override;

    OpsFinanceController* controller() const { return m_controller; }
    QLineEdit* searchField() const { return m_search; }
    QString countsLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Rows;

    void refresh();

    OpsFinanceController* m_controller;
    WorkText* m_counts;
    QLineEdit* m_search;
    MessageBar* m_message;
    QVBoxLayout* m_content;
    QHBoxLayout* m_figures = nullptr;
    QStringList m_figureValues;
    std::unique_ptr<Rows> m_rows;
};
