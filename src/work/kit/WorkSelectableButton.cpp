#include "work/kit/WorkSelectableButton.h"

WorkSelectableButton::WorkSelectableButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void WorkSelectableButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}
