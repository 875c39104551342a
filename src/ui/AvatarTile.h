#pragma once

#include <QString>

// What a contact avatar shows without a picture: an initial on a tile colour, both derived from the name alone, so
// the same name looks the same on every screen and channel. Pure; safe on any thread.
class AvatarTile final
{
public:
    AvatarTile() = delete;

    static constexpr int colorCount = 8;

    // The first letter or number (a whole grapheme cluster) of the name, upper-cased by the Unicode rules ("ß" gives
    // "SS"); "?" when the name has none.
    static QString initial(const QString& name);
    // The sum of the name's Unicode scalar values modulo colorCount; the empty name gives 0.
    static int colorIndex(const QString& name);
    // The tile colour of the name as 0xRRGGBB, fully opaque.
    static unsigned rgb(const QString& name);
    static unsigned rgbAt(int index);
};
