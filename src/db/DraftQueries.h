#pragma once

#include "base/Result.h"
#include "db/DraftRows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class LocalDB;

// Outbound drafts and the handoff queues beside them (assistant requests, draft provenance, web pull requests), over
// the application's connection. Built where used; holds nothing but the connection.
class DraftQueries final
{
public:
    explicit DraftQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // A "pending" draft answering a live conversation; fails when the conversation is missing or deleted, or when
    // the row could not be stored.
    Result<void> queueDraft(const QString& conversationId, const QString& text, const QString& source);
    // The user's and the deliverer's moves: to "approved" or "rejected" from "pending" or "failed", to "sending" from
    // "approved" only. True when the draft was in a status it may leave that way; no other move is made here.
    Result<bool> markDraft(const QString& id, const QString& status);
    // "sending" back to "approved" when the command could not be handed to the engine. Kept apart from markDraft so
    // that a late approval can never pull back a draft that is being sent.
    Result<bool> requeueDraft(const QString& id);
    // Only while "pending" or "failed"; true when the body changed.
    Result<bool> updateDraftBody(const QString& id, const QString& body);
    // The engine's acknowledgement, "sent" or "placed", of a draft in "sending", or of one already failed as
    // unacknowledged (the late acknowledgement still lands).
    Result<bool> markDraftCompleted(const QString& id, const QString& status,
                                    const std::optional<QString>& providerMsgId);
    // From "pending", "sending" or "failed".
    Result<bool> markDraftFailed(const QString& id, const QString& error);
    // Fails every draft left in "sending" since before now - olderThanMs, whatever its workspace.
    Result<void> failStaleSendingDrafts(qint64 olderThanMs);
    // Drafts of the active workspace in the given statuses: "failed" first, then "pending", "sending" and the rest,
    // oldest first within each.
    QList<PendingDraft> fetchDrafts(const QStringList& statuses, int limit);

    // The claim owner of this process's assistant-request watcher. Its own claims are never re-queued as stale, so a
    // slow answer is not asked for twice.
    static QString aiRequestClaimOwner();
    // Unclaimed requests older than the age fail; claims of other (ended) processes older than the age are released.
    Result<void> failStaleAIRequests(qint64 olderThanMs);
    // Pending requests of every workspace, oldest first.
    QList<AIRequest> fetchPendingAIRequests(int limit);
    // 'pending' to 'processing' under the owner; true only when exactly this call took the row.
    Result<bool> claimAIRequest(const QString& id, const QString& owner);
    // 'processing' to 'done' with the answer, or to 'error' with the text; true when the row was still processing.
    Result<bool> completeAIRequest(const QString& id, const QString& response);
    Result<bool> failAIRequest(const QString& id, const QString& error);
    // Records where an assistant draft came from.
    Result<void> storeDraftMetadata(const QString& contactId, const std::optional<QString>& conversationId,
                                    const DraftProvenance& result);
    // Queues a web pull for the MCP worker; the command id.
    Result<QString> queueWebPullSync(const QString& source);

private:
    LocalDB& m_db;
};
