#pragma once

#include <QLabel>

// A plain-text label in one of the palette's text colours, so it follows the appearance where it is drawn.
class TextLabel final : public QLabel
{
    Q_OBJECT

public:
    enum class Tone { Foreground, Muted, Primary };

    TextLabel(const QString& text, const QFont& font, Tone tone = Tone::Foreground, QWidget* parent = nullptr);
};
