#include "db/ProposalQueries.h"

#include "base/Graphemes.h"
#include "db/CRMQueries.h"
#include "db/CallQueries.h"
#include "db/LocalDB.h"
#include "db/WAName.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr double linkedContactConfidence = 0.98;
constexpr double matchThreshold = 0.6;
constexpr int matchCandidates = 300;
constexpr qsizetype transcriptNoteCap = 1200;
constexpr qsizetype followUpTitleCap = 140;

const QString noContactError = QStringLiteral("No contact linked. Open CRM and link this call first.");
const QString emptyNoteError = QStringLiteral("Call note payload is empty.");

QJsonObject payloadObject(const QString& json)
{
    // A payload that is not a JSON object reads as an empty one.
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

QString compactJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString textOr(const QJsonObject& object, const QString& key, const QString& fallback)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

// The words of a name: runs of letters and digits, cut at grapheme boundaries so a letter with a combining accent
// stays one character of its word.
QStringList nameWords(const QString& name)
{
    QStringList words;
    QString word;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QString cluster = name.mid(start, end - start);
        const char32_t first = cluster.toUcs4().value(0);
        if (QChar::isLetterOrNumber(first)) {
            word += cluster;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
        start = end;
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

enum class FromStatus {
    Pending, // applying, or keeping a failed apply pending: a proposal already applied is never applied twice
    Any, // rejecting: a plain status record, allowed from every status
};

// The status change of a proposal.
LocalDB::WriteResult setProposalStatus(LocalDB& db, const QString& workspaceId, const QString& id,
                                       const QString& status, const QString& error,
                                       FromStatus from = FromStatus::Pending)
{
    const qint64 now = db.nowMs();
    const QString none;
    const QString guard = from == FromStatus::Pending ? QStringLiteral(" AND status='pending'") : QString();
    return db.write(
        QStringLiteral("UPDATE crm_update_proposal\n"
                       "SET status=?, updated_at=?, applied_at=CASE WHEN ?='applied' THEN ? ELSE applied_at END,\n"
                       "    rejected_at=CASE WHEN ?='rejected' THEN ? ELSE rejected_at END, error=?\n"
                       "WHERE workspace_id=? AND id=?")
            + guard + QLatin1Char(';'),
        { status, now, status, status == QLatin1String("applied") ? DbValue(now) : DbValue(none), status,
          status == QLatin1String("rejected") ? DbValue(now) : DbValue(none), error, workspaceId, id });
}

const QString applying = QStringLiteral("Applying the proposal");

// The end of a review's transaction after its last write: a failure, false when it changed no row (all rolled back),
// else the commit.
Result<bool> concluded(LocalDB& db, LocalDB::Transaction& transaction, const LocalDB::WriteResult& last,
                       const QString& action)
{
    if (!last.ok())
        return db.failure(action);
    if (last.changes == 0)
        return false;
    if (!transaction.commit())
        return db.failure(action);
    return true;
}

// A proposal that cannot be applied as it stands keeps its status, with the reason in its error: nothing applied.
Result<bool> keepPendingWithError(LocalDB& db, const QString& workspaceId, const QString& id, const QString& error)
{
    if (!setProposalStatus(db, workspaceId, id, QStringLiteral("pending"), error).ok())
        return db.failure(applying);
    return false;
}

} // namespace

QString CRMUpdateProposalRow::bodyPreview() const
{
    const QJsonObject payload = payloadObject(payloadJson);
    for (const QString& key : { QStringLiteral("body"), QStringLiteral("summary"), QStringLiteral("title") }) {
        const QString value = textOr(payload, key, QString());
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

Result<void> ProposalQueries::createCRMProposalsForCall(const QString& callId, const QString& title,
                                                        const QString& summary, const QString& transcript)
{
    const QString workspaceId = m_db.activeWorkspaceId();
    ContactMatch match { CallQueries(m_db).callLinkedContactId(callId), linkedContactConfidence };
    if (match.contactId.isEmpty())
        match = bestContactMatch(title, summary + QLatin1Char('\n') + transcript);

    const QString noteBody = callNoteBody(title, summary, transcript);
    const QString taskTitle = followUpTitle(summary, QStringLiteral("Review follow-up for ") + title);
    const qint64 now = m_db.nowMs();

    const QJsonObject notePayload {
        { QStringLiteral("body"), noteBody },
        { QStringLiteral("call_id"), callId },
        { QStringLiteral("call_title"), title },
        { QStringLiteral("source"), QStringLiteral("call_intelligence") },
    };
    const QJsonObject taskPayload {
        { QStringLiteral("call_id"), callId },
        { QStringLiteral("due"), QString() },
        { QStringLiteral("priority"), QStringLiteral("Normal") },
        { QStringLiteral("source"), QStringLiteral("call_intelligence") },
        { QStringLiteral("status"), QStringLiteral("To do") },
        { QStringLiteral("title"), taskTitle },
    };

    struct Proposal
    {
        QString kind;
        QString title;
        QJsonObject payload;
    };
    const Proposal proposals[] = {
        { QStringLiteral("note"),
          match.contactId.isEmpty() ? QStringLiteral("Link contact, then add call note")
                                    : QStringLiteral("Add call note"),
          notePayload },
        { QStringLiteral("task"), QStringLiteral("Create follow-up task"), taskPayload },
    };
    // Each proposal is tried even when the other could not be stored.
    bool stored = true;
    for (const Proposal& proposal : proposals) {
        // No contact and no deal are stored as NULL: both columns reference other rows under enforced foreign
        // keys. A refresh keeps a contact linked meanwhile.
        stored &= m_db.run(
            QStringLiteral("INSERT INTO crm_update_proposal\n"
                           "  (id, workspace_id, call_id, contact_id, deal_id, kind, title, payload_json, confidence, "
                           "status, created_at, updated_at)\n"
                           "VALUES(?,?,?,?,?,?,?,?,?,'pending',?,?)\n"
                           "ON CONFLICT(id) DO UPDATE SET\n"
                           "  contact_id=COALESCE(NULLIF(excluded.contact_id,''), crm_update_proposal.contact_id),\n"
                           "  deal_id=COALESCE(NULLIF(excluded.deal_id,''), crm_update_proposal.deal_id),\n"
                           "  title=excluded.title,\n"
                           "  payload_json=excluded.payload_json,\n"
                           "  confidence=excluded.confidence,\n"
                           "  updated_at=excluded.updated_at,\n"
                           "  error=NULL\n"
                           "WHERE crm_update_proposal.status='pending';"),
            { QStringLiteral("proposal:") + callId + QLatin1Char(':') + proposal.kind, workspaceId, callId,
              match.contactId.isEmpty() ? DbValue() : DbValue(match.contactId), DbValue(), proposal.kind,
              proposal.title, compactJson(proposal.payload), match.confidence, now, now });
    }
    if (!stored)
        return m_db.failure(QStringLiteral("Proposing the call's CRM updates"));
    return {};
}

QList<CRMUpdateProposalRow> ProposalQueries::fetchCRMUpdateProposals(const QString& status, int limit)
{
    return m_db.select(
        QStringLiteral("SELECT id, COALESCE(call_id,''), COALESCE(contact_id,''), COALESCE(deal_id,''),\n"
                       "       kind, title, payload_json, COALESCE(confidence,0), status, created_at, "
                       "COALESCE(error,'')\n"
                       "FROM crm_update_proposal\n"
                       "WHERE workspace_id=? AND (?='' OR status=?)\n"
                       "ORDER BY created_at DESC LIMIT ?;"),
        { m_db.activeWorkspaceId(), status, status, limit }, [](const Statement& row) {
            return CRMUpdateProposalRow { row.text(0), row.text(1), row.text(2), row.text(3),  row.text(4), row.text(5),
                                          row.text(6), row.real(7), row.text(8), row.int64(9), row.text(10) };
        });
}

std::optional<CRMUpdateProposalRow> ProposalQueries::crmProposal(const QString& id)
{
    return m_db.selectOne(
        QStringLiteral("SELECT id, COALESCE(call_id,''), COALESCE(contact_id,''), COALESCE(deal_id,''),\n"
                       "       kind, title, payload_json, COALESCE(confidence,0), status, created_at, "
                       "COALESCE(error,'')\n"
                       "FROM crm_update_proposal WHERE workspace_id=? AND id=? LIMIT 1;"),
        { m_db.activeWorkspaceId(), id }, [](const Statement& row) {
            return CRMUpdateProposalRow { row.text(0), row.text(1), row.text(2), row.text(3),  row.text(4), row.text(5),
                                          row.text(6), row.real(7), row.text(8), row.int64(9), row.text(10) };
        });
}

Result<bool> ProposalQueries::linkCRMUpdateProposal(const QString& id, const QString& contactId)
{
    const QString action = QStringLiteral("Linking the proposal");
    const QString contact = contactId.trimmed();
    if (contact.isEmpty())
        return false;
    // Resolved before the transaction: resolving may persist a repaired selection.
    const QString workspaceId = m_db.activeWorkspaceId();
    const LocalDB::ReadCheck check(m_db);
    const bool contactLive = contactExists(contact);
    const std::optional<CRMUpdateProposalRow> proposal = crmProposal(id);
    if (check.failed())
        return m_db.failure(action);
    if (!contactLive || !proposal || proposal->status != QLatin1String("pending"))
        return false;

    const qint64 now = m_db.nowMs();
    const QString linkProposals
        = QStringLiteral("UPDATE crm_update_proposal\n"
                         "SET contact_id=?, title=CASE\n"
                         "    WHEN kind='note' AND title LIKE 'Link contact,%' THEN 'Add call note'\n"
                         "    ELSE title\n"
                         "  END,\n"
                         "  confidence=MAX(COALESCE(confidence,0), 0.98),\n"
                         "  error=NULL,\n"
                         "  updated_at=?\n");
    // The recording and its proposals move together, so a half-linked call is never left behind.
    LocalDB::Transaction transaction(m_db);
    if (!transaction.isActive())
        return m_db.failure(action);
    LocalDB::WriteResult linked;
    if (!proposal->callId.isEmpty()) {
        if (!m_db.run(QStringLiteral("UPDATE call_recording\n"
                                     "SET contact_id=?, updated_at=?\n"
                                     "WHERE workspace_id=? AND id=?;"),
                      { contact, now, workspaceId, proposal->callId }))
            return m_db.failure(action);
        linked = m_db.write(linkProposals + QStringLiteral("WHERE workspace_id=? AND call_id=? AND status='pending';"),
                            { contact, now, workspaceId, proposal->callId });
    } else {
        linked = m_db.write(linkProposals + QStringLiteral("WHERE workspace_id=? AND id=? AND status='pending';"),
                            { contact, now, workspaceId, id });
    }
    // None linked when they were decided elsewhere since the read: the recording is not linked either.
    return concluded(m_db, transaction, linked, action);
}

Result<bool> ProposalQueries::applyCRMUpdateProposal(const QString& id)
{
    // Resolved before the transaction: resolving may persist a repaired selection.
    const QString workspaceId = m_db.activeWorkspaceId();
    const LocalDB::ReadCheck check(m_db);
    const std::optional<CRMUpdateProposalRow> proposal = crmProposal(id);
    if (check.failed())
        return m_db.failure(applying);
    if (!proposal || proposal->status != QLatin1String("pending"))
        return false;
    const QJsonObject payload = payloadObject(proposal->payloadJson);

    std::function<Result<void>()> change;
    if (proposal->kind == QLatin1String("note")) {
        if (proposal->contactId.isEmpty())
            return keepPendingWithError(m_db, workspaceId, id, noContactError);
        const QString body = textOr(payload, QStringLiteral("body"), QString()).trimmed();
        if (body.isEmpty())
            return keepPendingWithError(m_db, workspaceId, id, emptyNoteError);
        change = [this, &proposal, body]() -> Result<void> {
            if (!CRMQueries(m_db).addNote(proposal->contactId, body).ok())
                return m_db.failure(QStringLiteral("Adding the call note"));
            return {};
        };
    } else if (proposal->kind == QLatin1String("task")) {
        const QString title = payload.value(QStringLiteral("title")).isString()
            ? payload.value(QStringLiteral("title")).toString().trimmed()
            : proposal->title;
        const QString due = textOr(payload, QStringLiteral("due"), QString());
        const QString priority = textOr(payload, QStringLiteral("priority"), QStringLiteral("Normal"));
        const QString status = textOr(payload, QStringLiteral("status"), QStringLiteral("To do"));
        change = [this, title, due, priority, status]() -> Result<void> {
            if (!CRMQueries(m_db).insertCRMTask(title, due, priority, status).ok())
                return m_db.failure(QStringLiteral("Creating the follow-up task"));
            return {};
        };
    } else {
        return keepPendingWithError(m_db, workspaceId, id,
                                    QStringLiteral("Unsupported proposal kind: ") + proposal->kind);
    }

    // The CRM change and the status move together: a change that fails leaves no trace and the proposal pending, and
    // a proposal marked applied always has its note or task. A failure is the caller's to show, and a press around
    // this rolls back with it.
    LocalDB::Transaction transaction(m_db);
    if (!transaction.isActive())
        return m_db.failure(applying);
    if (const Result<void> changed = change(); !changed.ok())
        return Failure { changed.error() };
    return concluded(m_db, transaction, setProposalStatus(m_db, workspaceId, id, QStringLiteral("applied"), QString()),
                     applying);
}

Result<bool> ProposalQueries::rejectCRMUpdateProposal(const QString& id)
{
    const LocalDB::WriteResult rejected
        = setProposalStatus(m_db, m_db.activeWorkspaceId(), id, QStringLiteral("rejected"), QString(), FromStatus::Any);
    if (!rejected.ok())
        return m_db.failure(QStringLiteral("Rejecting the proposal"));
    return rejected.changes > 0;
}

QList<ContactLinkRow> ProposalQueries::searchContactLinks(const QString& query, int limit)
{
    const QString trimmed = query.trimmed();
    const QString pattern = QLatin1Char('%') + trimmed + QLatin1Char('%');
    return m_db.select(
        QStringLiteral(
            "SELECT c.id,\n"
            "       COALESCE(NULLIF(c.display_name,''), c.id) AS name,\n"
            "       COALESCE(group_concat(DISTINCT ci.channel), '') AS platforms,\n"
            "       COALESCE(group_concat(DISTINCT COALESCE(NULLIF(ci.email,''), NULLIF(ci.phone,''), "
            "NULLIF(ci.handle,''))), '') AS detail,\n"
            "       c.updated_at\n"
            "FROM contact c\n"
            "LEFT JOIN contact_identity ci ON ci.contact_id=c.id AND ci.workspace_id=c.workspace_id AND "
            "ci.deleted_at IS NULL\n"
            "WHERE c.workspace_id=? AND c.deleted_at IS NULL\n"
            "  AND (?='' OR c.display_name LIKE ? OR ci.email LIKE ? OR ci.phone LIKE ? OR ci.handle LIKE ?)\n"
            "GROUP BY c.id\n"
            "ORDER BY c.updated_at DESC\n"
            "LIMIT ?;"),
        { m_db.activeWorkspaceId(), trimmed, pattern, pattern, pattern, pattern, limit }, [](const Statement& row) {
            return ContactLinkRow { row.text(0), WAName::pretty(row.text(1)), row.text(2), row.text(3) };
        });
}

bool ProposalQueries::contactExists(const QString& id)
{
    return m_db
        .scalar(QStringLiteral("SELECT id FROM contact WHERE workspace_id=? AND id=? AND deleted_at IS NULL LIMIT 1;"),
                { m_db.activeWorkspaceId(), id })
        .has_value();
}

ContactMatch ProposalQueries::bestContactMatch(const QString& title, const QString& text)
{
    struct Candidate
    {
        QString id;
        QString name;
    };
    const QList<Candidate> candidates
        = m_db.select(QStringLiteral("SELECT id, COALESCE(display_name,'') FROM contact\n"
                                     "WHERE workspace_id=? AND deleted_at IS NULL AND COALESCE(display_name,'')!=''\n"
                                     "ORDER BY updated_at DESC LIMIT ?;"),
                      { m_db.activeWorkspaceId(), matchCandidates }, [](const Statement& row) {
                          return Candidate { row.text(0), row.text(1) };
                      });

    const QString haystack = (title + QLatin1Char(' ') + text).toLower();
    ContactMatch best;
    for (const Candidate& candidate : candidates) {
        const QString name = candidate.name.toLower().trimmed();
        if (Graphemes::count(name) < 3)
            continue;
        QStringList words = nameWords(name);
        words.removeIf([](const QString& word) { return Graphemes::count(word) < 3; });
        if (words.isEmpty())
            continue;
        const auto found = std::count_if(words.cbegin(), words.cend(),
                                         [&haystack](const QString& word) { return haystack.contains(word); });
        double score = double(found) / double(words.size());
        if (score <= 0.95 && haystack.contains(name))
            score = 0.95;
        // Strictly higher only: on a tie the more recently updated contact, met first, stays.
        if (score > best.confidence)
            best = { candidate.id, score };
    }
    if (best.confidence < matchThreshold)
        best.contactId.clear();
    return best;
}

QString ProposalQueries::callNoteBody(const QString& title, const QString& summary, const QString& transcript)
{
    QString body = summary.trimmed();
    if (body.isEmpty()) {
        body = QString(transcript).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
        if (Graphemes::count(body) > transcriptNoteCap)
            body = Graphemes::left(body, transcriptNoteCap) + QStringLiteral("...");
    }
    return QStringLiteral("Call note: ") + title + QStringLiteral("\n\n") + body
        + QStringLiteral("\n\nSource: Pavonet local call recording. Mic-only until system audio capture ships.");
}

QString ProposalQueries::followUpTitle(const QString& summary, const QString& fallback)
{
    static const QStringList cues { QStringLiteral("follow"), QStringLiteral("action"), QStringLiteral("send"),
                                    QStringLiteral("next") };
    for (const QString& line : summary.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString lower = line.toLower();
        if (std::none_of(cues.cbegin(), cues.cend(), [&lower](const QString& cue) { return lower.contains(cue); }))
            continue;
        return Graphemes::left(trimmed, followUpTitleCap).remove(QStringLiteral("- ")).trimmed();
    }
    return fallback;
}
