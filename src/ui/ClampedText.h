#pragma once

#include "ui/ThemeColor.h"

#include <QFont>
#include <QWidget>

#include <utility>

// A plain text in one font and colour that wraps onto at most `maxLines` lines and ends the last one with an ellipsis
// when the text goes on (0: wraps freely; 1: one line, cut at the width it gets). Line breaks in a one-line text
// read as blanks. A text of at most a few lines keeps only a bounded start of what it is given (outside text may be
// megabytes, and it is laid out at every layout pass). It never takes input: clicks reach the widget under it, and only
// a text with a tooltip takes the mouse, to show it.
class ClampedText : public QWidget
{
    Q_OBJECT

public:
    ClampedText(const QString& text, const QFont& font, const ThemeColor& color, int maxLines = 1,
                QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColor(const ThemeColor& color);
    // Only between limits above one: the size policy of a one-line text stays as made.
    void setMaxLines(int maxLines);
    // A wrapping text of our own words (a title, not a path) breaks only between words and asks for the width of its
    // widest word, so a narrow column never shows half a word on each line.
    void setWholeWords(bool wholeWords);
    // The lines as drawn at `width`, the last one cut with an ellipsis where the text goes on.
    QStringList lines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QStringList layOut(int width) const;
    // The text on one line, and its width there.
    QString flatText() const;
    int naturalWidth() const;
    void forgetLayouts();

    QString m_text;
    ThemeColor m_color;
    int m_maxLines;
    bool m_wholeWords = false;
    // Layouts ask for the height at a few widths in turn (the preferred one, then the one they give) many times in a
    // row: the lines laid out at the last few widths are kept, newest first, and the text's natural width.
    static constexpr qsizetype keptLayouts = 4;
    mutable QList<std::pair<int, QStringList>> m_layouts;
    mutable int m_naturalWidth = -1;
    mutable int m_widestWord = -1;
};
