#pragma once

#include <QString>

struct MessageHit;

// The texts and symbol names that the inbox rows show, worked out from the row records alone; the channel symbols are
// PlatformStyle's. Pure; safe on any thread.
class RowMarks final
{
public:
    RowMarks() = delete;

    // The unread count in full: no cap and no abbreviation.
    static QString unreadBadgeText(qint64 unread);
    // The second line of a contact row.
    static QString preview(const QString& snippet);
    // A search hit's message line: "You: " before a message the user sent, line feeds as single spaces.
    static QString messageHitLine(const MessageHit& hit);
    static QString markReadSymbol(int unread);
    static QString markReadTooltip(int unread);
};
