#pragma once

#include "ui/ThemeColor.h"

#include <QString>

// Name, short label and brand colour of a messaging channel. The channel is free text: a channel code in any letter
// case ("WHATSAPP", "email", ...), the alias "GMAIL" for e-mail, or anything else, which gets a neutral fallback.
// Pure functions, safe on any thread.
class PlatformStyle final
{
public:
    PlatformStyle() = delete;

    static QString fullName(const QString& platform);
    static QString label(const QString& platform);
    // Brand colours are the same in both appearances; an unknown channel is muted, which follows the appearance.
    static ThemeColor color(const QString& platform);

    // The channel code that `platform` names after Unicode upper-casing ("GMAIL" gives "EMAIL"), or an empty string
    // when it names none. Nothing else is done to the text: " WHATSAPP" names no channel.
    static QString canonicalCode(const QString& platform);
};
