#pragma once

#include "ui/ThemeColor.h"

#include <QString>
#include <QStringList>

// How a messaging channel looks: its name and short label (from the channel table in base/Channel.h), its brand
// colour and its symbols. The channel is free text: a channel code in any letter case ("WHATSAPP", "email", ...), the
// alias "GMAIL" for e-mail, or anything else, which gets a neutral fallback. Pure functions, safe on any thread.
class PlatformStyle final
{
public:
    PlatformStyle() = delete;

    static QString fullName(const QString& platform);
    static QString label(const QString& platform);
    // Brand colours are the same in both appearances; an unknown channel is muted, which follows the appearance.
    static ThemeColor color(const QString& platform);

    // The channel's symbol name, drawn on its badge, in the inbox's channel icons and in a contact row;
    // "bubble.left.fill" for an unknown channel. LinkedIn's badge shows the text "in" instead.
    static QString symbol(const QString& platform);
    // The symbol of the round mark on an avatar; WhatsApp's mark shows the logo, and this is its fallback.
    static QString markSymbol(const QString& platform);
    // The symbol of a contact's main channel (the first of its platforms) on the first line of its row.
    static QString listGlyph(const QStringList& platforms);
};
