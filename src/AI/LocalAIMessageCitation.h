#pragma once

#include <QList>
#include <QString>

struct UnifiedMsgRow;

// One thread message offered to the assistant, labelled M1 (oldest) upward, so that a citation such as [M3] can be
// traced back to its message.
struct LocalAIMessageCitation
{
    QString id;
    QString label;
    QString platform;
    QString direction;
    qint64 timestamp = 0; // epoch milliseconds
    QString excerpt;

    bool operator==(const LocalAIMessageCitation&) const = default;

    // The last `limit` rows of `messages` (thread order) that have text, labelled M1 upward, each body cut down by
    // `excerpt`.
    static QList<LocalAIMessageCitation> latest(const QList<UnifiedMsgRow>& messages, int limit,
                                                QString (*excerpt)(const QString& body));
};
