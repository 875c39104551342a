#pragma once

#include <QString>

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
};
