#include "settings/ApprovalsText.h"

#include "base/Channel.h"
#include "settings/CardText.h"

namespace {
const QString separator = QStringLiteral(" · ");
} // namespace

QString ApprovalsText::draftTitle(const PendingDraft& draft)
{
    return draft.title.isEmpty() ? QStringLiteral("Outbound draft") : draft.title;
}

QString ApprovalsText::draftSubline(const PendingDraft& draft)
{
    return CardText::capitalised(draft.channel) + separator + draft.statusLabel();
}

QString ApprovalsText::decisionSubline(const WorkDecisionRecord& decision)
{
    return decision.shortApprovalPrefix() + separator + decision.module.toUpper() + separator + decision.risk;
}

QList<ApprovalControlChatRow> ApprovalsText::filterControlChats(const QList<ApprovalControlChatRow>& chats,
                                                                const QString& search)
{
    const QString query = search.trimmed().toLower();
    if (query.isEmpty())
        return chats;
    QList<ApprovalControlChatRow> kept;
    for (const ApprovalControlChatRow& chat : chats) {
        if (controlChatMatches(chat, query))
            kept << chat;
    }
    return kept;
}

bool ApprovalsText::controlChatMatches(const ApprovalControlChatRow& chat, const QString& query)
{
    const QString haystack
        = chat.displayName + QLatin1Char(' ') + channelDisplayName(chat.channel) + QLatin1Char(' ') + chat.id;
    return haystack.toLower().contains(query);
}

std::optional<ApprovalControlChatRow> ApprovalsText::selectedChat(const QList<ApprovalControlChatRow>& chats,
                                                                  const QString& selectedId)
{
    if (selectedId.isEmpty())
        return std::nullopt;
    for (const ApprovalControlChatRow& chat : chats) {
        if (chat.id == selectedId)
            return chat;
    }
    return std::nullopt;
}

QString ApprovalsText::controlChatLine(const ApprovalControlChatRow& chat)
{
    return QStringLiteral("Approvals can be approved from ") + chat.displayName
        + QStringLiteral(" — commands: approve <id>, deny <id> [reason]");
}
