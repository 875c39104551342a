#pragma once

#include "db/ControlChatRows.h"
#include "db/DraftRows.h"
#include "db/WorkRows.h"

#include <QList>
#include <QString>

#include <optional>

// The texts and choices of the approvals and approve-from-chat cards. Pure functions, any thread.
struct ApprovalsText
{
    // The search field shows only from this many candidate chats on.
    static constexpr int searchFieldThreshold = 13;

    static QString draftTitle(const PendingDraft& draft);
    static QString draftSubline(const PendingDraft& draft);
    static QString decisionSubline(const WorkDecisionRecord& decision);
    // The candidates whose name, channel name or id holds the trimmed, lower-cased query; all for an empty query.
    static QList<ApprovalControlChatRow> filterControlChats(const QList<ApprovalControlChatRow>& chats,
                                                            const QString& search);
    // The test of one chat, with the query already trimmed and lower-cased.
    static bool controlChatMatches(const ApprovalControlChatRow& chat, const QString& query);
    // Looked up among all chats, not the filtered ones, so searching never hides the chosen chat's line.
    static std::optional<ApprovalControlChatRow> selectedChat(const QList<ApprovalControlChatRow>& chats,
                                                              const QString& selectedId);
    static QString controlChatLine(const ApprovalControlChatRow& chat);
};
