#pragma once

#include <QLabel>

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
};
