#pragma once

#include <QString>

// A conversation that can be chosen as the chat in which approvals are given.
struct ApprovalControlChatRow
{
    QString id; // the conversation id
    QString channel;
    QString displayName;
    qint64 lastTs = 0;

    bool operator==(const ApprovalControlChatRow&) const = default;
};
