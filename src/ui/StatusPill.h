#pragma once

#include "ui/ThemeColor.h"

#include <QPair>
#include <QString>
#include <QWidget>

// One status word on a capsule, the one status pill of the kit. Every word looks alike; the word alone carries the
// meaning. A status is outside text: only its bounded start is measured. It never wraps.
// - Tinted: 10.5 px medium in the primary colour on the primary colour at 14 %, 7 px of room at each side; short of
//   room the text first shrinks to 80 % and is then cut with an ellipsis.
// - Glass: 10.5 px medium in `color` on a glass capsule, 8 px at each side, at least 22 px high.
// Either look asks for at most 160 px of text and cuts the rest with an ellipsis, so a row or a card never widens
// for a long status and the title beside it keeps its room.
class StatusPill final : public QWidget
{
    Q_OBJECT

public:
    enum class Look { Tinted, Glass };

    explicit StatusPill(const QString& text, QWidget* parent = nullptr);
    StatusPill(const QString& text, Look look, const ThemeColor& color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // The text as drawn at the current width, with its pixel size.
    QPair<QString, qreal> drawnText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int sidePadding() const;

    QString m_text;
    Look m_look;
    ThemeColor m_color;
};
