#pragma once

#include "ui/ThemeColor.h"

#include <QAbstractButton>

#include <optional>

// The kit's pill button: an optional symbol and a caption in 12 px semibold, 10 px of room at each side, on a rounded
// rectangle (radius 7) with an optional 1 px outline. The primary one is white on the primary button colour, the
// secondary one is foreground on the second panel colour with the border as outline; other colours can be given. A
// disabled button is drawn faded.
class PillButton final : public QAbstractButton
{
    Q_OBJECT

public:
    struct Colors
    {
        ThemeColor fill;
        ThemeColor text;
        std::optional<ThemeColor> stroke;
    };

    PillButton(const QString& text, const Colors& colors, QWidget* parent = nullptr);

    static Colors primaryColors();
    static Colors secondaryColors();

    // A symbol name (see Icon) before the caption; empty for none.
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    void setColors(const Colors& colors);
    void setHeight(int height);
    // The caption as drawn at the button's width: whole, or ended with an ellipsis where the button is too narrow.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Colors m_colors;
    QString m_symbol;
    int m_height = 32;
};
