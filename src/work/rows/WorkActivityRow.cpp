#include "work/rows/WorkActivityRow.h"

WorkActivityRow::WorkActivityRow(const QString& label, const QString& title, const QString& subtitle,
                                 const QColor& accent, QWidget* parent)
    : WorkReviewRow(1, 2, 2, parent)
    , m_accent(accent)
{
    setTexts(label, title, subtitle);
}
