#pragma once

#include "hub/JexListRow.h"
#include "ui/KeyedRows.h"

#include <QWidget>

#include <memory>

class EmptyState;
class JexRecordRow;
class QLabel;

// A titled glass card of list rows, each followed by a divider, or the empty text when there are none. setList()
// keeps the line of every record that did not change.
class JexRecordList final : public QWidget
{
    Q_OBJECT

public:
    explicit JexRecordList(const JexRecordListData& list, QWidget* parent = nullptr);
    ~JexRecordList() override;

    void setList(const JexRecordListData& list);

private:
    QLabel* m_heading;
    EmptyState* m_empty;
    std::unique_ptr<KeyedRows<JexListRow, JexRecordRow>> m_rows;
};
