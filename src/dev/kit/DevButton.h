#pragma once

#include "ui/ThemeColor.h"

#include <QAbstractButton>
#include <QFont>

#include <optional>

// How a workspace button or chip looks: a rounded rectangle (a negative radius makes a capsule) with an optional fill
// and 1 px outline, each a palette or fixed colour at an opacity, around an optional leading dot, a symbol and a
// caption.
struct DevLook
{
    std::optional<ThemeColor> fill;
    qreal fillOpacity = 1.0;
    std::optional<ThemeColor> stroke;
    qreal strokeOpacity = 1.0;
    qreal radius = 7;
    ThemeColor content = ThemeColor::fixed(0xFFFFFF);
    qreal contentOpacity = 1.0;
    // A round mark before everything else (a session chip's state).
    std::optional<ThemeColor> dot;
    QString symbol;
    qreal symbolSize = 11.5;
    QFont font;
    // A second, muted caption after the first (a status chip's label).
    QString secondText;
    std::optional<QFont> secondFont;
    std::optional<ThemeColor> secondContent;
    int paddingX = 8;
    int spacing = 5;
    int height = 24;
    // A fixed width (square symbol buttons); 0 sizes to the content.
    int width = 0;
};

// The buttons, chips and capsules of the developer workspace, drawn from a DevLook. A chip that is not a button
// takes no clicks.
class DevButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit DevButton(const DevLook& look, QWidget* parent = nullptr);

    const DevLook& look() const { return m_look; }
    void setLook(const DevLook& look);
    // Makes it a plain label: it takes no clicks and mouse events go through.
    void setPassive();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DevLook m_look;
};
