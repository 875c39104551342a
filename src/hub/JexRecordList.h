#pragma once

#include "hub/JexListRow.h"

#include <QWidget>

// A titled glass card of list rows, each followed by a divider, or the empty text when there are none.
class JexRecordList final : public QWidget
{
    Q_OBJECT

public:
    explicit JexRecordList(const JexRecordListData& list, QWidget* parent = nullptr);
};
