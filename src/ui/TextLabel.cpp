#include "ui/TextLabel.h"

TextLabel::TextLabel(const QString& text, const QFont& font, Tone tone, QWidget* parent)
    : WrappingLabel(text, parent)
{
    setFont(font);
    setTextFormat(Qt::PlainText);
    // The palette's roles carry the theme colours (see QorvTheme): PlaceholderText is muted, Link is primary.
    switch (tone) {
    case Tone::Foreground:
        break;
    case Tone::Muted:
        setForegroundRole(QPalette::PlaceholderText);
        break;
    case Tone::Primary:
        setForegroundRole(QPalette::Link);
        break;
    }
}
