#pragma once

#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;

// The kit's segmented tabs: a row of exclusive checkable segments on a rounded track of the second panel colour,
// the checked one raised on the panel colour (drawn by DesignKitStyle). The group reports clicks by id.
class SegmentedControl final : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentedControl(QWidget* parent = nullptr);

    // A segment with `text`, reported by the group as `id`.
    QPushButton* addSegment(const QString& text, int id);
    QButtonGroup* group() const { return m_group; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup* m_group;
    QHBoxLayout* m_layout;
};
