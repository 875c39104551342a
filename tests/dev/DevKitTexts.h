#pragma once

#include "ui/ClampedText.h"

#include <QStringList>
#include <QWidget>

// The texts of the card kit's clamped labels in `widget`, in the order they were made.
inline QStringList kitTexts(const QWidget* widget)
{
    QStringList texts;
    for (const ClampedText* text : widget->findChildren<ClampedText*>())
        texts << text->text();
    return texts;
}
