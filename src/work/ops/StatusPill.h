#pragma once

#include <QWidget>

// One status or priority word on a pale primary capsule: 10.5 px medium in the primary colour, 7 px of room at
// each side. Every word looks alike; the word alone carries the meaning. Short of room, the text first shrinks to
// 80 % and is then cut with an ellipsis; it never wraps. A status is outside text: only its bounded start is measured.
class StatusPill final : public QWidget
{
    Q_OBJECT

public:
    explicit StatusPill(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // The text as drawn at the current width, with its pixel size.
    QPair<QString, qreal> drawnText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// The pill for `text`, for the callers that place it straight into a layout.
StatusPill* statusPill(const QString& text, QWidget* parent = nullptr);
