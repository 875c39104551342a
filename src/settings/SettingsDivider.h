#pragma once

#include <QWidget>

// A one-pixel line across the width, in the theme's border colour at the given opacity.
class SettingsDivider final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsDivider(qreal opacity = 1.0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_opacity;
};
