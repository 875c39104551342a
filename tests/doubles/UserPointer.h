#pragma once

#include <QGuiApplication>
#include <QPoint>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>
#include <QtTest>

// The pointer as a user moves and clicks it: through the window, so Qt sends enter and leave events and tells a double
// click from two clicks by the events' times. The time between events is stated, not waited.
class UserPointer final
{
public:
    // A point of `widget` (its centre by default), in its window, where the widget is once the layouts waiting have
    // run: a user aims at what is drawn.
    static UserPointer over(const QWidget* widget, QPoint at = QPoint(-1, -1))
    {
        settle();
        const QWidget* window = widget->window();
        return UserPointer(window->windowHandle(),
                           widget->mapTo(window, at == QPoint(-1, -1) ? widget->rect().center() : at));
    }

    void move() const
    {
        // Where the platform says the pointer is, too: Qt looks there for what lies under it when a widget hides.
        QCursor::setPos(m_window->mapToGlobal(m_point));
        QTest::mouseMove(m_window, m_point);
    }
    // A click `afterMs` after the last event; what the screen laid out meanwhile is in place.
    void click(int afterMs = -1) const
    {
        if (afterMs > 0)
            settle();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, m_point, afterMs);
    }
    // Two clicks too close in time to be two.
    void doubleClick() const { QTest::mouseDClick(m_window, Qt::LeftButton, {}, m_point); }
    // A double click and a third click as close behind it. Qt tells a double click only: the third press comes plain.
    void tripleClick() const
    {
        doubleClick();
        // QTest moves its clock on by a double-click interval after each click, so that clicks stay apart.
        QTest::lastMouseTimestamp -= QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, m_point);
    }

private:
    // Runs the layouts waiting, and those they ask for in turn.
    static void settle()
    {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    UserPointer(QWindow* window, QPoint point)
        : m_window(window)
        , m_point(point)
    {
    }

    QPointer<QWindow> m_window;
    QPoint m_point;
};
