#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class ClampedText;

// What a list shows while it is empty, the one empty state of the kit, in three forms:
// - a muted text across the available width, without a card (12 px, wrapped);
// - a title over a muted text, without a card;
// - on a glass card, a tray symbol in the accent and the title over a text of at most three lines.
class EmptyState final : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyState(const QString& text, QWidget* parent = nullptr);
    EmptyState(const QString& title, const QString& text, QWidget* parent = nullptr);
    EmptyState(const QString& title, const QString& text, const QColor& accent, QWidget* parent = nullptr);

    QString title() const;
    QString text() const;
    void setText(const QString& text);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ClampedText* m_title = nullptr;
    ClampedText* m_text = nullptr;
};
