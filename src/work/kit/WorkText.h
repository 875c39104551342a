#pragma once

#include "ui/ClampedText.h"

// The work console's texts are the kit's clamped texts.
class WorkText final : public ClampedText
{
    Q_OBJECT

public:
    using ClampedText::ClampedText;
};
