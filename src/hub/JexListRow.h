#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// What one line of a hub list shows; a fresh id every time a list is built.
struct JexListRow
{
    QUuid id = QUuid::createUuid();
    QString icon;
    QString title;
    QString detail;
    QString status;
    QString footer;
};

// One figure of the three above a hub list.
struct JexFigure
{
    QString label;
    QString value;
    QString icon;
    QString sub;
};

// A titled card of rows, or its empty text when it has none.
struct JexRecordListData
{
    QString title;
    QString emptyText;
    QList<JexListRow> rows;
};
