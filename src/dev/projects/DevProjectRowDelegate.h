#pragma once

#include <QStyledItemDelegate>

// Draws the rail's lines: a group header (its name in capitals and its terminal total), or a project (its dot, name,
// open-asks badge, folder or goal, host and terminal count), highlighted while selected.
class DevProjectRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int groupHeight = 22;
    static constexpr int projectHeight = 44;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
