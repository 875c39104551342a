#include "ui/SingleClickFilter.h"

#include <QAbstractButton>
#include <QEvent>

SingleClickFilter::SingleClickFilter(QObject* parent)
    : QObject(parent)
{
}

void SingleClickFilter::install(QAbstractButton* button)
{
    button->installEventFilter(new SingleClickFilter(button));
}

bool SingleClickFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Without its press the button is not down, so the release that follows clicks nothing either.
    if (event->type() == QEvent::MouseButtonDblClick)
        return true;
    return QObject::eventFilter(watched, event);
}
