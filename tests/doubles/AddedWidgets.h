#pragma once

#include <QChildEvent>
#include <QObject>
#include <QWidget>

// Counts the widgets put into one parent while it lives: how often a view built a part anew.
class AddedWidgets final : public QObject
{
public:
    explicit AddedWidgets(QWidget* parent) { parent->installEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child()->isWidgetType())
            ++count;
        return false;
    }
};
