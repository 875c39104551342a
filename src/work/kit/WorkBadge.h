#pragma once

#include <QColor>
#include <QWidget>

// A capsule badge: the text in 10.5 px semibold in its colour, on the same colour at 12 %; where that colour would read
// below 4.5:1 in the appearance shown, the text takes it towards the appearance's text colour. Always as wide as its
// text (never cut), on one line; a badge carries a word, so of a status from outside only its bounded start is shown.
class WorkBadge final : public QWidget
{
    Q_OBJECT

public:
    WorkBadge(const QString& text, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QColor color() const { return m_color; }
    void setText(const QString& text);
    void setColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
};
