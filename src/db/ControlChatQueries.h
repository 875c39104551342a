#pragma once

#include "base/Result.h"
#include "db/ControlChatRows.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class LocalDB;

// The chat in which approvals can be given, chosen among the workspace's conversations, over the application's
// connection. Built where used; holds nothing but the connection.
class ControlChatQueries final
{
public:
    // The engine setting that names the chat in which approvals can be given.
    static inline const QString approvalsControlChatKey = QStringLiteral("approvals.control_chat_id");

    explicit ControlChatQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // Conversations of the active workspace that can serve as the approvals chat, newest first, each under its
    // contact's name, else its title, else its chat id, through the WhatsApp name rules. With `keep`, only those it
    // lets through, looked for past any number of others.
    QList<ApprovalControlChatRow>
    fetchApprovalControlChats(int limit, const std::function<bool(const ApprovalControlChatRow&)>& keep = {});
    // The one of these with the conversation id; none when it is not one of them.
    std::optional<ApprovalControlChatRow> fetchApprovalControlChat(const QString& id);
    // Stores the chosen conversation id (trimmed; empty clears the choice) for the engines.
    Result<void> setApprovalsControlChatId(const QString& id);
    // The stored chat id; empty when none is set or the setting cannot be read.
    QString approvalsControlChatId();

private:
    LocalDB& m_db;
};
