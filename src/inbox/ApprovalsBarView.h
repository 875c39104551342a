#pragma once

#include "db/DraftRows.h"

#include <QWidget>

class ApprovalsBarModel;
class QScrollArea;
class QVBoxLayout;

// The pending-approvals bar: one row per draft the model lists (what it is, to whom and on which channel, and the
// decisions it allows), and the divider under the rows. It is hidden while the model is empty. Its buttons only ask:
// the primary one for the send confirmation of a copy of the row's draft, "Discard" for rejecting it. Up to 50 drafts
// can wait: past about three rows the rows scroll, so the conversations under the bar keep their room.
class ApprovalsBarView final : public QWidget
{
    Q_OBJECT

public:
    // The model outlives the view.
    explicit ApprovalsBarView(ApprovalsBarModel* model, QWidget* parent = nullptr);

    // The row widgets, in the model's order.
    QList<QWidget*> rows() const { return m_rows; }
    // The most height the rows take before they scroll.
    int maximumRowsHeight() const;

signals:
    void confirmRequested(const PendingDraft& draft);
    void discardRequested(const PendingDraft& draft);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void giveFocusBack(const QString& draft, const QString& button, qsizetype place);
    void fitHeight();
    QWidget* makeRow(int row);

    ApprovalsBarModel* m_model;
    QScrollArea* m_scroll;
    QWidget* m_rowsWidget;
    QVBoxLayout* m_rowsLayout;
    QList<QWidget*> m_rows;
};
