#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>

// A plain-text label that, while word wrap is on, breaks between words and, inside a word longer than its width (a
// path, an address, a raw tool error), anywhere: it never asks for more width than a few characters, so a long token
// wraps at the edge of its card instead of widening or running past it. Without word wrap it is a plain QLabel.
class WrappingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit WrappingLabel(const QString& text = QString(), QWidget* parent = nullptr);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The heights of the text at the last widths asked for, with what they were laid out from: a layout asks every
    // label of a list again each time one row of the list is shown or goes, and laying the text out is what costs.
    struct Measured
    {
        QString text;
        QFont font;
        QMargins margins;
        Qt::Alignment alignment;
        int widths[2] { -1, -1 };
        int heights[2] { 0, 0 };
        int next = 0;
    };
    mutable Measured m_measured;
};
