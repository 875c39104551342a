#pragma once

#include <QObject>

// The mirrored calendar, its access state and its command queue.
class CalendarStore final : public QObject
{
    Q_OBJECT

public:
    explicit CalendarStore(QObject* parent = nullptr);
};
