#pragma once

#include <QString>

// A calendar write requested by another process, still to be carried out.
struct CalCommand
{
    QString id;
    QString title;
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString notes;
    QString location;
    QString calendar;

    bool operator==(const CalCommand&) const = default;
};
