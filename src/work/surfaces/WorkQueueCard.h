#pragma once

#include "work/kit/WorkBox.h"

#include <QColor>

class QVBoxLayout;
class WorkBadge;
class EmptyState;
class WorkText;

// A queue of the approvals and evidence tabs on a framed card: a 38 px header with the title and a badge, a rule,
// then the rows, or the empty-state widget while there are none.
class WorkQueueCard final : public WorkBox
{
    Q_OBJECT

public:
    // Takes `empty` as its child; it shows while showEmpty(true).
    WorkQueueCard(const QString& title, QWidget* empty, QWidget* parent = nullptr);

    QString title() const;
    QString badgeText() const;
    QColor badgeColor() const;
    void setBadge(const QString& text, const QColor& color);
    // The column the rows go into, without spacing.
    QVBoxLayout* rows() const { return m_rows; }
    void showEmpty(bool empty);
    bool showsEmpty() const;
    QWidget* emptyWidget() const { return m_empty; }

    // An empty state padded 12 px, as most queues show it.
    static QWidget* paddedEmptyState(const QString& title, const QString& subtitle, const QColor& accent);

private:
    WorkText* m_title;
    WorkBadge* m_badge;
    QVBoxLayout* m_rows;
    QWidget* m_empty;
};
