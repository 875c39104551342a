#pragma once

#include <QString>
#include <QStringList>

struct MessageHit;

// The texts and symbol names that the inbox rows show, worked out from the row records alone. Channel codes are
// compared upper-cased, and "GMAIL" counts as e-mail. Pure; safe on any thread.
class RowMarks final
{
public:
    RowMarks() = delete;

    // The symbol of a contact's main channel (the first of its platforms) on the first line of its row.
    static QString channelListGlyph(const QStringList& platforms);
    // The symbol of a channel's round mark on an avatar (the WhatsApp logo's fallback as well).
    static QString channelMarkSymbol(const QString& channel);
    // The unread count in full: no cap and no abbreviation.
    static QString unreadBadgeText(qint64 unread);
    // The second line of a contact row.
    static QString preview(const QString& snippet);
    // A search hit's message line: "You: " before a message the user sent, line feeds as single spaces.
    static QString messageHitLine(const MessageHit& hit);
    static QString markReadSymbol(int unread);
    static QString markReadTooltip(int unread);
};
