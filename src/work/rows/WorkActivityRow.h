#pragma once

#include "work/rows/WorkReviewRow.h"

#include <QColor>

// A three-part row: a label in the monospaced column, then a one-line title over a subtitle of at most two lines. The
// accent is kept for callers that colour by status; the row draws nothing in it.
class WorkActivityRow : public WorkReviewRow
{
    Q_OBJECT

public:
    WorkActivityRow(const QString& label, const QString& title, const QString& subtitle, const QColor& accent,
                    QWidget* parent = nullptr);

    QString title() const { return line1(); }
    QString subtitle() const { return line2(); }
    QColor accent() const { return m_accent; }

protected:
    void setAccent(const QColor& accent) { m_accent = accent; }

private:
    QColor m_accent;
};
