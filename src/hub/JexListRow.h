#pragma once

#include <QList>
#include <QString>

// What one line of a hub list shows, keyed by the id of the record it shows: a refresh keeps the line of a record
// that did not change.
struct JexListRow
{
    QString id;
    QString icon;
    QString title;
    QString detail;
    QString status;
    QString footer;

    bool operator==(const JexListRow&) const = default;
};

// One figure of the three above a hub list.
struct JexFigure
{
    QString label;
    QString value;
    QString icon;
    QString sub;

    bool operator==(const JexFigure&) const = default;
};

// A titled card of rows, or its empty text when it has none.
struct JexRecordListData
{
    QString title;
    QString emptyText;
    QList<JexListRow> rows;
};
