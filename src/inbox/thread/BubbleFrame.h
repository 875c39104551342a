#pragma once

#include "platform/Appearance.h"

#include <QColor>
#include <QWidget>

// The rounded surface a message, voice message or media card sits on: the outgoing bubble colour at 90 % opacity, or
// the secondary panel colour for incoming messages, resolved where it is drawn. Its content goes in its layout.
class BubbleFrame final : public QWidget
{
    Q_OBJECT

public:
    BubbleFrame(bool isOut, qreal radius, QWidget* parent = nullptr);

    bool isOut() const { return m_isOut; }

    static QColor fill(bool isOut, Appearance appearance);
    // White on outgoing bubbles, the foreground colour on incoming ones.
    static QColor text(bool isOut, Appearance appearance);
    static QColor white(qreal opacity);
    // Sets the text colour of a label or button (and of everything in it).
    static void setTextColor(QWidget* widget, const QColor& color);
    // Colours the selection of a message's text so that it reads on the bubble: the theme's own selection on incoming
    // bubbles; on outgoing ones, whose green is close to the theme's primary, the panel colour under the foreground.
    static void setSelectionColors(QWidget* widget, bool isOut, Appearance appearance);
    // The part of `text` that fills at most `maxLines` lines of `width` (shown in a word-wrapped label of that
    // width); when cut, the last line ends in an ellipsis. Line breaks of the text stay.
    static QString elidedLines(const QString& text, const QFont& font, int width, int maxLines);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isOut;
    qreal m_radius;
};
