#pragma once

#include "db/DraftRows.h"

#include <QWidget>

class ApprovalsBarModel;
class QVBoxLayout;

// The pending-approvals bar: one row per draft the model lists (what it is, to whom and on which channel, and the
// decisions it allows), and the divider under the rows. It is hidden while the model is empty. Its buttons only ask:
// the primary one for the send confirmation of a copy of the row's draft, "Discard" for rejecting it.
class ApprovalsBarView final : public QWidget
{
    Q_OBJECT

public:
    // The model outlives the view.
    explicit ApprovalsBarView(ApprovalsBarModel* model, QWidget* parent = nullptr);

    // The row widgets, in the model's order.
    QList<QWidget*> rows() const { return m_rows; }

signals:
    void confirmRequested(const PendingDraft& draft);
    void discardRequested(const PendingDraft& draft);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* makeRow(int row);

    ApprovalsBarModel* m_model;
    QVBoxLayout* m_rowsLayout;
    QList<QWidget*> m_rows;
};
