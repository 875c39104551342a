#pragma once

#include "ui/WrappingLabel.h"

// A plain-text label in one of the palette's text colours, so it follows the appearance where it is drawn. Wrapped,
// it breaks a word too long for its width.
class TextLabel final : public WrappingLabel
{
    Q_OBJECT

public:
    enum class Tone { Foreground, Muted, Primary };

    TextLabel(const QString& text, const QFont& font, Tone tone = Tone::Foreground, QWidget* parent = nullptr);
};
