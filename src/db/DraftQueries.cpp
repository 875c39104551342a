#include "db/DraftQueries.h"

#include "db/LocalDB.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

const QString pending = QStringLiteral("pending");
const QString approved = QStringLiteral("approved");
const QString rejected = QStringLiteral("rejected");
const QString sending = QStringLiteral("sending");
const QString sent = QStringLiteral("sent");
const QString placed = QStringLiteral("placed");
const QString failed = QStringLiteral("failed");

// The statuses a draft may be in for markDraft to move it to `status`; empty for a move it does not make.
QStringList markableFrom(const QString& status)
{
    if (status == approved || status == rejected)
        return { pending, failed };
    // Only an approved draft is sent: one set back to pending after the dispatcher read it stays unsent.
    if (status == sending)
        return { approved };
    return {};
}

// "?,?,..." for the values of an IN list.
QString placeholders(qsizetype count)
{
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// Applies `set` to the draft only while it is in one of `from`; true when the draft moved. The guard lives in the
// statement itself, so an engine or a second click changing the row in between cannot be overwritten.
Result<bool> moveDraft(LocalDB& db, const QString& id, const QStringList& from, const QString& set,
                       const QList<DbValue>& setValues)
{
    QList<DbValue> values = setValues;
    values << id;
    for (const QString& status : from)
        values << status;
    const QString sql = QStringLiteral("UPDATE outbound_draft SET ") + set
        + QStringLiteral(" WHERE id=? AND status IN (") + placeholders(from.size()) + QStringLiteral(");");
    const LocalDB::WriteResult moved = db.write(sql, values);
    if (!moved.ok())
        return db.failure(QStringLiteral("Updating the draft"));
    return moved.changes > 0;
}

// The creation time written into an id of the form prefix + ms + ":" + random.
qint64 idTime(const QString& id, qsizetype prefixLength)
{
    return QStringView(id).mid(prefixLength).split(QLatin1Char(':')).value(0).toLongLong();
}

} // namespace

QString PendingDraft::statusLabel() const
{
    const QString lower = status.toLower();
    if (lower == failed || lower == sending || lower == rejected)
        return lower;
    if (lower == placed)
        return QStringLiteral("Placed \u2014 awaiting LinkedIn confirmation");
    if (lower == sent)
        return webAckStatus.isEmpty() ? lower : QStringLiteral("sent - ") + webAckStatus;
    return QStringLiteral("waiting approval");
}

Result<void> DraftQueries::queueDraft(const QString& conversationId, const QString& text, const QString& source)
{
    const QString queueAction = QStringLiteral("Queueing the draft");
    const LocalDB::ReadCheck readCheck(m_db);
    struct Target
    {
        QString account;
        QString externalId;
        QString channel;
        QString title;
    };
    const std::optional<Target> target = m_db.selectOne(
        QStringLiteral(
            "SELECT account_id, external_id, channel, COALESCE(title, external_id) FROM unified_conversation "
            "WHERE id=? AND deleted_at IS NULL;"),
        { conversationId }, [](const Statement& row) {
            return Target { row.text(0), row.text(1), row.text(2), row.text(3) };
        });
    if (!target) {
        if (readCheck.failed())
            return m_db.failure(queueAction);
        return Failure { queueAction + QStringLiteral(" failed: the conversation no longer exists") };
    }

    const QString workspace = m_db.activeWorkspaceId(true);
    const QString prefix = QStringLiteral("od:");
    const bool stored
        = m_db.insertWithFreshId(
                  prefix,
                  [&](const QString& id) {
                      const qint64 now = idTime(id, prefix.size());
                      return m_db.write(
                          QStringLiteral("INSERT INTO outbound_draft(id, workspace_id, conversation_id, channel, "
                                         "account_id, external_id, title, body, status, source, created_at, "
                                         "updated_at)\nVALUES(?,?,?,?,?,?,?,?,'pending',?,?,?);"),
                          { id, workspace, conversationId, target->channel, target->account, target->externalId,
                            target->title, text, source, now, now });
                  })
              .has_value();
    if (!stored)
        return m_db.failure(queueAction);
    return {};
}

Result<bool> DraftQueries::markDraft(const QString& id, const QString& status)
{
    const QStringList from = markableFrom(status);
    if (from.isEmpty()) {
        qWarning().noquote() << "DraftQueries.markDraft: no move to" << status << "for" << id;
        return false;
    }
    return moveDraft(m_db, id, from, QStringLiteral("status=?, updated_at=?"), { status, m_db.nowMs() });
}

Result<bool> DraftQueries::requeueDraft(const QString& id)
{
    return moveDraft(m_db, id, { sending }, QStringLiteral("status=?, updated_at=?"), { approved, m_db.nowMs() });
}

Result<bool> DraftQueries::updateDraftBody(const QString& id, const QString& body)
{
    return moveDraft(m_db, id, { pending, failed }, QStringLiteral("body=?, updated_at=?"), { body, m_db.nowMs() });
}

Result<bool> DraftQueries::markDraftCompleted(const QString& id, const QString& status,
                                              const std::optional<QString>& providerMsgId)
{
    if (status != sent && status != placed) {
        qWarning().noquote() << "DraftQueries.markDraftCompleted: not a completion status:" << status << "for" << id;
        return false;
    }
    // A draft failed as never acknowledged was delivered after all when its acknowledgement arrives late.
    return moveDraft(m_db, id, { sending, failed },
                     QStringLiteral("status=?, provider_msg_id=?, error=NULL, updated_at=?"),
                     { status, providerMsgId, m_db.nowMs() });
}

Result<bool> DraftQueries::markDraftFailed(const QString& id, const QString& error)
{
    return moveDraft(m_db, id, { pending, sending, failed }, QStringLiteral("status='failed', error=?, updated_at=?"),
                     { error, m_db.nowMs() });
}

Result<void> DraftQueries::failStaleSendingDrafts(qint64 olderThanMs)
{
    const qint64 now = m_db.nowMs();
    const qint64 cutoff = now - olderThanMs;
    // An UPDATE takes the write lock even when it matches nothing, and the caller's thread waits for it behind the
    // ingestion worker's transactions: a read, which never waits, decides whether there is anything to fail.
    if (!m_db.scalar(QStringLiteral("SELECT 1 FROM outbound_draft WHERE status='sending' AND updated_at < ? LIMIT 1;"),
                     { cutoff }))
        return {};
    if (!m_db.run(
            QStringLiteral("UPDATE outbound_draft SET status='failed',\n"
                           "       error='Engine never acknowledged the send \u2014 Retry to requeue.', updated_at=?\n"
                           "WHERE status='sending' AND updated_at < ?;"),
            { now, cutoff }))
        return m_db.failure(QStringLiteral("Failing the unacknowledged drafts"));
    return {};
}

QList<PendingDraft> DraftQueries::fetchDrafts(const QStringList& statuses, int limit)
{
    if (statuses.isEmpty())
        return {};
    const QString sql
        = QStringLiteral("SELECT id, conversation_id, channel, account_id, external_id, COALESCE(title,''), body,\n"
                         "status, COALESCE(source,''), COALESCE(web_ack_status,''), COALESCE(provider_msg_id,''), "
                         "COALESCE(error,'')\nFROM outbound_draft\nWHERE workspace_id=? AND status IN (")
        + placeholders(statuses.size())
        + QStringLiteral(")\nORDER BY CASE status WHEN 'failed' THEN 0 WHEN 'pending' THEN 1 WHEN 'sending' THEN 2 "
                         "ELSE 3 END, created_at ASC\nLIMIT ?;");
    QList<DbValue> values { m_db.activeWorkspaceId(true) };
    for (const QString& status : statuses)
        values << status;
    values << limit;
    return m_db.select(sql, values, [](const Statement& row) {
        return PendingDraft { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),  row.text(5),
                              row.text(6), row.text(7), row.text(8), row.text(9), row.text(10), row.text(11) };
    });
}

QString DraftQueries::aiRequestClaimOwner()
{
    static const QString owner = QStringLiteral("Pavonet:") + QString::number(QCoreApplication::applicationPid())
        + QLatin1Char(':') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return owner;
}

Result<void> DraftQueries::failStaleAIRequests(qint64 olderThanMs)
{
    const qint64 now = m_db.nowMs();
    const qint64 cutOff = now - olderThanMs;
    // Runs every second on the GUI thread: an UPDATE takes the write lock even when it matches nothing and would wait
    // behind the ingestion worker, so a read, which never waits, decides whether anything is stale.
    if (!m_db.scalar(QStringLiteral("SELECT 1 FROM ai_requests WHERE (status='pending' AND created_at < ?1)\n"
                                    "  OR (status='processing' AND COALESCE(claimed_at, created_at) < ?1\n"
                                    "      AND COALESCE(claimed_by,'') != ?2) LIMIT 1;"),
                     { cutOff, aiRequestClaimOwner() }))
        return {};
    const bool failedStale = m_db.run(
        QStringLiteral("UPDATE ai_requests\nSET status='error',\n"
                       "    error='JexAI request expired before the app could complete it. Retry the request.',\n"
                       "    completed_at=?\nWHERE status='pending' AND created_at < ?;"),
        { now, cutOff });
    // A claim this process still holds is an answer in progress, however slow; releasing it would have the request
    // answered twice. Claims of earlier runs are released so the request is not stuck.
    const bool released = m_db.run(
        QStringLiteral("UPDATE ai_requests\nSET status='pending',\n    claimed_at=NULL,\n    claimed_by=NULL,\n"
                       "    error=NULL\nWHERE status='processing' AND COALESCE(claimed_at, created_at) < ?\n"
                       "  AND COALESCE(claimed_by,'') != ?;"),
        { cutOff, aiRequestClaimOwner() });
    if (!failedStale || !released)
        return m_db.failure(QStringLiteral("Expiring the assistant requests"));
    return {};
}

QList<AIRequest> DraftQueries::fetchPendingAIRequests(int limit)
{
    return m_db.select(QStringLiteral("SELECT id, COALESCE(instructions,''), prompt\nFROM ai_requests\n"
                                      "WHERE status='pending'\nORDER BY created_at ASC\nLIMIT ?;"),
                       { limit }, [](const Statement& row) {
                           return AIRequest { row.text(0), row.text(1), row.text(2) };
                       });
}

Result<bool> DraftQueries::claimAIRequest(const QString& id, const QString& owner)
{
    const LocalDB::WriteResult claimed = m_db.write(
        QStringLiteral("UPDATE ai_requests\nSET status='processing', claimed_at=?, claimed_by=?, error=NULL\n"
                       "WHERE id=? AND status='pending';"),
        { m_db.nowMs(), owner, id });
    if (!claimed.ok())
        return m_db.failure(QStringLiteral("Claiming the assistant request"));
    return claimed.changes == 1;
}

Result<bool> DraftQueries::completeAIRequest(const QString& id, const QString& response)
{
    const LocalDB::WriteResult done
        = m_db.write(QStringLiteral("UPDATE ai_requests\nSET status='done', response=?, error=NULL, completed_at=?\n"
                                    "WHERE id=? AND status='processing';"),
                     { response, m_db.nowMs(), id });
    if (!done.ok())
        return m_db.failure(QStringLiteral("Storing the assistant answer"));
    return done.changes > 0;
}

Result<bool> DraftQueries::failAIRequest(const QString& id, const QString& error)
{
    const LocalDB::WriteResult failed
        = m_db.write(QStringLiteral("UPDATE ai_requests\nSET status='error', error=?, completed_at=?\n"
                                    "WHERE id=? AND status='processing';"),
                     { error, m_db.nowMs(), id });
    if (!failed.ok())
        return m_db.failure(QStringLiteral("Failing the assistant request"));
    return failed.changes > 0;
}

Result<void> DraftQueries::storeDraftMetadata(const QString& contactId, const std::optional<QString>& conversationId,
                                              const DraftProvenance& result)
{
    const QString workspace = m_db.activeWorkspaceId(true);
    const std::optional<QString> conversation
        = conversationId && !conversationId->isEmpty() ? conversationId : std::nullopt;
    const QString prefix = QStringLiteral("dm:");
    const bool stored
        = m_db.insertWithFreshId(
                  prefix,
                  [&](const QString& id) {
                      return m_db.write(
                          QStringLiteral("INSERT INTO draft_metadata\n  (id, workspace_id, contact_id, "
                                         "conversation_id, intent, model, prompt_ref, result_ref, used_message_ids, "
                                         "warnings, created_at)\nVALUES(?,?,?,?,?,?,?,?,?,?,?);"),
                          { id, workspace, contactId, conversation, result.intent, result.model,
                            result.promptFingerprint, result.resultId.toString(QUuid::WithoutBraces).toUpper(),
                            LocalDB::jsonString(result.citationIds), LocalDB::jsonString(result.warnings),
                            idTime(id, prefix.size()) });
                  })
              .has_value();
    if (!stored)
        return m_db.failure(QStringLiteral("Recording where the draft came from"));
    return {};
}

Result<QString> DraftQueries::queueWebPullSync(const QString& source)
{
    const QString workspace = m_db.activeWorkspaceId(true);
    const QString prefix = QStringLiteral("sync:");
    const std::optional<QString> id = m_db.insertWithFreshId(prefix, [&](const QString& freshId) {
        return m_db.write(
            QStringLiteral("INSERT INTO sync_command(id, workspace_id, kind, status, source, requested_at)\n"
                           "VALUES(?, ?, 'web_pull', 'pending', ?, ?);"),
            { freshId, workspace, source, idTime(freshId, prefix.size()) });
    });
    if (!id)
        return m_db.failure(QStringLiteral("Asking for a web sync"));
    return *id;
}
