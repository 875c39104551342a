#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The rows of a list, each a button of its own (ClickArea), as one Tab stop, as a list view is: Tab reaches the row the
// keyboard was last on (at first the top one) and then goes on past the list; Up and Down, Page Up and Page Down, Home
// and End move between the rows and bring the row reached into view. A list of sixty rows was sixty Tab stops before
// the buttons beside it. The other rows take no Tab, and screen readers still find each as a button they can focus.
// GUI thread only.
class ArrowRows final : public QObject
{
    Q_OBJECT

public:
    // Set on each row of such a list: the arrows reach it though Tab does not.
    static constexpr const char* rowProperty = "arrowRow";

    // Makes the rows inside `list` (its ClickArea descendants, however deep) one stop. Call settle() whenever rows
    // were made in it.
    static void install(QWidget* list);
    // After rows of `list` were made or deleted: the row Tab reaches stays the one the keyboard was on, else becomes
    // the top one, and it takes its place in the window's Tab order.
    static void settle(QWidget* list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ArrowRows(QWidget* list);

    // The list's rows not hidden, top to bottom.
    QList<QWidget*> rows() const;
    void makeCurrent(QWidget* row, const QList<QWidget*>& rows);
    // The row `key` moves to from the one at `from`; -1 for none.
    qsizetype target(int key, qsizetype from, const QList<QWidget*>& rows) const;

    QWidget* m_list;
    QPointer<QWidget> m_current;
};
