#pragma once

#include <QLatin1String>
#include <QString>

// Display names for stored contact names and WhatsApp chat ids ("<user>@<server>").
class WAName final
{
public:
    WAName() = delete;

    // Server parts of WhatsApp ids.
    static constexpr QLatin1String userServer { "s.whatsapp.net" }; // a person, by phone number
    static constexpr QLatin1String legacyUserServer { "c.us" }; // the older form of the same
    static constexpr QLatin1String groupServer { "g.us" };

    // "Unknown" for a blank name; a phone number for a personal id; a kind and the id's last four characters for
    // groups, broadcasts, channels and hidden-number users; anything else trimmed of spaces and tabs.
    static QString pretty(const QString& raw);

    // Spaces and tabs (any Unicode space separator) trimmed from both ends; line breaks are kept.
    static QString trimBlanks(const QString& text);

    // The characters of the text that are numbers (of any script), in order: the digits of a typed phone number or
    // of a personal id's user part.
    static QString numbersOf(const QString& text);
};
