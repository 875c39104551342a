#pragma once

#include <QWidget>

// A one-pixel line in the border colour between two parts of the inbox screen, across its parent's layout
// direction: a horizontal line between stacked bars, a vertical one between side-by-side panes.
class InboxViewDivider final : public QWidget
{
    Q_OBJECT

public:
    explicit InboxViewDivider(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
