#include "db/WorkQueries.h"

#include "db/LocalDB.h"

#include <QUuid>

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace {
// A status change stands when only the stamp of its context fails: the stamp just orders the contexts.
const QString stampingContext = QStringLiteral("Stamping the work context");

WorkMessageRecord readMessage(const Statement& row)
{
    return WorkMessageRecord { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                               row.text(5), row.text(6), row.text(7), row.text(8) };
}

const QString messageColumns
    = QStringLiteral("SELECT id, COALESCE(context_id,''), module, speaker, role, kind, body, status, created_at\n"
                     "FROM work_message\n");

const QString itemColumns = QStringLiteral(
    "SELECT id, COALESCE(context_id,''), module, kind, title, status, priority, owner, source, summary, updated_at\n"
    "FROM work_item\n");

WorkItemRecord readItem(const Statement& row)
{
    return WorkItemRecord { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.text(5),
                            row.text(6), row.text(7), row.text(8), row.text(9), row.text(10) };
}

const QString evidenceFields
    = QStringLiteral("SELECT id, COALESCE(context_id,''), module, kind, title, source, uri, summary, created_at\n");
const QString evidenceColumns = evidenceFields + QStringLiteral("FROM work_evidence\n");

WorkEvidenceRecord readEvidence(const Statement& row)
{
    return WorkEvidenceRecord { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                                row.text(5), row.text(6), row.text(7), row.text(8) };
}

Failure missingTable(const QString& action, const QString& table)
{
    return { action + QStringLiteral(" failed: the ") + table + QStringLiteral(" table is missing") };
}

QString lowerUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

const QString listedContextColumns = QStringLiteral(
    "SELECT c.id, c.module, c.kind, c.slug, c.title, c.subtitle, c.status, c.owner, c.external_ref, c.updated_at,\n"
    "       COALESCE((SELECT COUNT(*) FROM work_item i WHERE i.context_id=c.id AND i.status!='done'),0),\n"
    "       COALESCE((SELECT COUNT(*) FROM work_session s WHERE s.context_id=c.id AND s.status IN "
    "('running','live')),0),\n"
    "       COALESCE((SELECT COUNT(*) FROM work_agent a WHERE a.context_id=c.id AND a.status IN "
    "('running','live')),0)\n"
    "FROM work_context c\n");
// A time SQLite cannot read is no newer than the dated ones.
const QString listedContextOrder
    = QStringLiteral("ORDER BY julianday(c.updated_at) IS NULL, c.updated_at DESC\nLIMIT ?;");

WorkContextRow readListedContext(const Statement& row)
{
    return WorkContextRow { row.text(0),   row.text(1),   row.text(2),  row.text(3), row.text(4),
                            row.text(5),   row.text(6),   row.text(7),  row.text(8), row.text(9),
                            row.int32(10), row.int32(11), row.int32(12) };
}

const QString decisionFields = QStringLiteral(
    "SELECT id, COALESCE(context_id,''), module, title, status, proposal, rationale, risk, decided_by, updated_at\n");
const QString decisionRank
    = QStringLiteral("CASE risk WHEN 'money' THEN 0 WHEN 'credential' THEN 1 WHEN 'external' THEN 2 "
                     "WHEN 'high' THEN 3 ELSE 4 END, julianday(updated_at) IS NULL, updated_at DESC");
const QString decisionOrder = QStringLiteral("ORDER BY ") + decisionRank + QStringLiteral("\nLIMIT ?;");

WorkDecisionRecord readDecision(const Statement& row)
{
    return WorkDecisionRecord { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                                row.text(5), row.text(6), row.text(7), row.text(8), row.text(9) };
}

const QString itemRank
    = QStringLiteral("CASE priority WHEN 'high' THEN 0 WHEN 'normal' THEN 1 ELSE 2 END, updated_at DESC");
const QString itemOrder = QStringLiteral("ORDER BY ") + itemRank + QStringLiteral("\nLIMIT ?;");
const QString evidenceOrder = QStringLiteral("ORDER BY julianday(created_at) IS NULL, created_at DESC\nLIMIT ?;");

// The words as holds_word takes them (SqlWordTest).
QString wordLines(const QStringList& words)
{
    return words.join(QLatin1Char('\n'));
}

// "?,?,?" for `count` values.
QString marks(qsizetype count)
{
    QStringList list;
    for (qsizetype i = 0; i < count; ++i)
        list << QStringLiteral("?");
    return list.join(QLatin1Char(','));
}

// The test of a row's status, in lower case, against `statuses` (given in any case), and the values it takes.
QString statusTest(const QStringList& statuses, bool among)
{
    return QStringLiteral("lower(COALESCE(status,'')) %1 (%2)")
        .arg(among ? QStringLiteral("IN") : QStringLiteral("NOT IN"), marks(statuses.size()));
}

QList<DbValue> lowerValues(const QStringList& statuses)
{
    QList<DbValue> values;
    for (const QString& status : statuses)
        values << status.toLower();
    return values;
}

// The test as a condition on a work_item row ("1" for one that tests nothing), and the values it takes.
std::pair<QString, QList<DbValue>> itemTest(const WorkItemTest& test)
{
    QStringList parts;
    QList<DbValue> values;
    if (!test.kindWords.isEmpty()) {
        parts << (test.withoutKindWords ? QStringLiteral("NOT holds_word(?, kind)")
                                        : QStringLiteral("holds_word(?, kind)"));
        values << wordLines(test.kindWords);
    }
    QStringList either;
    if (!test.statuses.isEmpty()) {
        either << statusTest(test.statuses, true);
        values << lowerValues(test.statuses);
    }
    if (!test.statusOrKindWords.isEmpty()) {
        either << QStringLiteral("holds_word(?, status, kind)");
        values << wordLines(test.statusOrKindWords);
    }
    if (!either.isEmpty())
        parts << QLatin1Char('(') + either.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    if (!test.exactKind.isEmpty()) {
        parts << QStringLiteral("kind=?");
        values << test.exactKind;
    }
    if (!test.exactStatuses.isEmpty()) {
        parts << QStringLiteral("COALESCE(status,'') %1 (%2)")
                     .arg(test.withoutExactStatuses ? QStringLiteral("NOT IN") : QStringLiteral("IN"),
                          marks(test.exactStatuses.size()));
        for (const QString& status : test.exactStatuses)
            values << status;
    }
    return { parts.isEmpty() ? QStringLiteral("1") : parts.join(QStringLiteral(" AND ")), values };
}

// The rows that hold a search field's text (SqlTextTest: `search` trimmed and lower-cased; empty is every row) in
// one of `columns`: a condition to follow AND, and its value.
std::pair<QString, QList<DbValue>> searchTest(const QString& search, const QString& columns)
{
    if (search.isEmpty())
        return {};
    return { QStringLiteral(" AND holds_text(?, %1)").arg(columns), { search } };
}

const QString searchedItemColumns = QStringLiteral("title, kind, status, priority, owner, summary");
// The same fields as one text, blank between: the lenses' filter finds words that span two of them ("urgent high").
const QString searchedItemText = QStringLiteral("COALESCE(title,'') || ' ' || COALESCE(kind,'') || ' ' || "
                                                "COALESCE(status,'') || ' ' || COALESCE(priority,'') || ' ' || "
                                                "COALESCE(owner,'') || ' ' || COALESCE(summary,'')");
const QString searchedAgentColumns = QStringLiteral("name, tool, role, status, current_task");
const QString searchedEvidenceColumns = QStringLiteral("title, kind, source, uri, summary");

int countOf(LocalDB& db, const QString& sql, const QList<DbValue>& values)
{
    return db.scalar(sql, values).value_or(QString()).toInt();
}

WorkAgentRecord readAgent(const Statement& row)
{
    return WorkAgentRecord { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                             row.text(5), row.text(6), row.text(7), row.text(8) };
}
} // namespace

QString WorkDecisionRecord::shortApprovalPrefix() const
{
    QStringList pieces = id.split(QLatin1Char(':'));
    if (pieces.size() >= 2 && pieces.last().size() >= 7) {
        const QString last = pieces.takeLast();
        return pieces.join(QLatin1Char(':')) + QLatin1Char(':') + last.left(6);
    }
    return id.left(14);
}

QList<WorkContextRow> WorkQueries::fetchWorkContexts(const QString& module, int limit)
{
    if (!m_db.tableExists(QStringLiteral("work_context")))
        return {};
    return m_db.select(listedContextColumns + QStringLiteral("WHERE c.module=?\n") + listedContextOrder,
                       { module.toLower(), limit }, readListedContext);
}

QList<WorkItemRecord> WorkQueries::fetchWorkItems(const QString& module, const std::optional<QString>& contextId,
                                                  int limit)
{
    if (!m_db.tableExists(QStringLiteral("work_item")))
        return {};
    // Two statements, each in the order of an index of its own: one statement for both would be planned once, for
    // either case, and walk the whole module for a context's few rows or sort the whole module for its first page.
    if (contextId)
        return m_db.select(itemColumns + QStringLiteral("WHERE module=? AND context_id=?\n") + itemOrder,
                           { module.toLower(), *contextId, limit }, readItem);
    return m_db.select(itemColumns + QStringLiteral("WHERE module=?\n") + itemOrder, { module.toLower(), limit },
                       readItem);
}

QList<WorkAgentRecord> WorkQueries::fetchWorkAgents(const QString& module, const std::optional<QString>& contextId,
                                                    int limit, const QString& search)
{
    if (!m_db.tableExists(QStringLiteral("work_agent")))
        return {};
    const auto [searched, searchValues] = searchTest(search, searchedAgentColumns);
    return m_db.select(
        QStringLiteral("SELECT id, COALESCE(context_id,''), module, name, tool, role, status, "
                       "current_task, heartbeat_at\n"
                       "FROM work_agent\n"
                       "WHERE module=? AND (? IS NULL OR context_id=?)")
            + searched
            + QStringLiteral("\nORDER BY julianday(updated_at) IS NULL, updated_at DESC\n"
                             "LIMIT ?;"),
        QList<DbValue> { module.toLower(), contextId, contextId } + searchValues + QList<DbValue> { limit }, readAgent);
}

QList<WorkEvidenceRecord> WorkQueries::fetchWorkEvidence(const QString& module, const std::optional<QString>& contextId,
                                                         int limit, const QString& search)
{
    if (!m_db.tableExists(QStringLiteral("work_evidence")))
        return {};
    const auto [searched, searchValues] = searchTest(search, searchedEvidenceColumns);
    return m_db.select(evidenceColumns + QStringLiteral("WHERE module=? AND (? IS NULL OR context_id=?)") + searched
                           + QLatin1Char('\n') + evidenceOrder,
                       QList<DbValue> { module.toLower(), contextId, contextId } + searchValues
                           + QList<DbValue> { limit },
                       readEvidence);
}

QList<WorkAgentRecord> WorkQueries::fetchRosterAgents(int limit)
{
    if (!m_db.tableExists(QStringLiteral("work_agent")))
        return {};
    return m_db.select(QStringLiteral("SELECT id, COALESCE(context_id,''), module, name, tool, role, status,\n"
                                      "       COALESCE(current_task,''), COALESCE(heartbeat_at,'')\n"
                                      "FROM work_agent\n"
                                      "ORDER BY (status IN ('live','running')) DESC, heartbeat_at DESC\n"
                                      "LIMIT ?;"),
                       { limit }, readAgent);
}

QList<WorkDecisionRecord> WorkQueries::fetchPendingWorkDecisions(int limit)
{
    if (!m_db.tableExists(QStringLiteral("work_decision")))
        return {};
    return m_db.select(
        QStringLiteral("SELECT id, COALESCE(context_id,''), module, title, status, proposal, rationale, "
                       "risk, decided_by, updated_at\n"
                       "FROM work_decision\n"
                       "WHERE status='proposed'\n"
                       "ORDER BY CASE risk WHEN 'money' THEN 0 WHEN 'credential' THEN 1 WHEN 'external' "
                       "THEN 2 WHEN 'high' THEN 3 ELSE 4 END, julianday(updated_at) IS NULL, updated_at DESC\n"
                       "LIMIT ?;"),
        { limit }, [](const Statement& row) {
            return WorkDecisionRecord { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                                        row.text(5), row.text(6), row.text(7), row.text(8), row.text(9) };
        });
}

QList<SyncHealthRow> WorkQueries::fetchSyncHealthRows()
{
    return m_db.select(
        QStringLiteral("SELECT source, status, COALESCE(last_started_at,0), COALESCE(last_finished_at,0),\n"
                       "       COALESCE(cursor,0), COALESCE(counts_json,'{}'), COALESCE(last_error,'')\n"
                       "FROM sync_health\n"
                       "ORDER BY CASE source WHEN 'bootstrap' THEN 0 WHEN 'inbox' THEN 1 WHEN "
                       "'outbound_drafts' THEN 2 WHEN 'crm' THEN 3 WHEN 'pavonet_ingest' THEN 4 ELSE 9 "
                       "END;"),
        {}, [](const Statement& row) {
            return SyncHealthRow { row.text(0),  row.text(1), row.int64(2), row.int64(3),
                                   row.int64(4), row.text(5), row.text(6) };
        });
}

QList<WorkSessionRecord> WorkQueries::fetchWorkSessions(const QString& module, const std::optional<QString>& contextId,
                                                        int limit)
{
    if (!m_db.tableExists(QStringLiteral("work_session")))
        return {};
    return m_db.select(QStringLiteral("SELECT id, COALESCE(context_id,''), module, purpose, owner, tool, status, "
                                      "heartbeat_at\n"
                                      "FROM work_session\n"
                                      "WHERE module=? AND (? IS NULL OR context_id=?)\n"
                                      "ORDER BY julianday(updated_at) IS NULL, updated_at DESC\n"
                                      "LIMIT ?;"),
                       { module.toLower(), contextId, contextId, limit }, [](const Statement& row) {
                           return WorkSessionRecord { row.text(0), row.text(1), row.text(2), row.text(3),
                                                      row.text(4), row.text(5), row.text(6), row.text(7) };
                       });
}

QList<WorkDecisionRecord> WorkQueries::fetchWorkDecisions(const QString& module,
                                                          const std::optional<QString>& contextId, int limit)
{
    if (!m_db.tableExists(QStringLiteral("work_decision")))
        return {};
    return m_db.select(decisionFields
                           + QStringLiteral("FROM work_decision\nWHERE module=? AND (? IS NULL OR context_id=?)\n")
                           + decisionOrder,
                       { module.toLower(), contextId, contextId, limit }, readDecision);
}

QList<WorkDecisionRecord> WorkQueries::fetchWorkDecisionsOfStatus(const QString& module, const QString& status,
                                                                  int limit)
{
    if (!m_db.tableExists(QStringLiteral("work_decision")))
        return {};
    return m_db.select(decisionFields + QStringLiteral("FROM work_decision\nWHERE module=? AND status=?\n")
                           + decisionOrder,
                       { module.toLower(), status, limit }, readDecision);
}

QList<WorkDecisionRecord> WorkQueries::fetchWorkDecisionQueue(const QString& module,
                                                              const std::optional<QString>& contextId, int limit)
{
    if (!m_db.tableExists(QStringLiteral("work_decision")))
        return {};
    return m_db.select(decisionFields
                           + QStringLiteral("FROM work_decision\nWHERE rowid IN (SELECT rowid FROM work_decision\n"
                                            "WHERE module=? AND (? IS NULL OR context_id=?)\n"
                                            "ORDER BY lower(status) IS NOT 'proposed', ")
                           + decisionRank + QStringLiteral("\nLIMIT ?)\nORDER BY ") + decisionRank + QLatin1Char(';'),
                       { module.toLower(), contextId, contextId, limit }, readDecision);
}

QList<WorkContextRow> WorkQueries::fetchWorkContextsWithWords(const QString& module, const QStringList& words,
                                                              int limit)
{
    if (words.isEmpty() || !m_db.tableExists(QStringLiteral("work_context")))
        return {};
    return m_db.select(
        listedContextColumns
            + QStringLiteral(
                "WHERE c.module=? AND holds_word(?, c.kind, c.slug, c.title, c.subtitle, c.external_ref)\n")
            + listedContextOrder,
        { module.toLower(), wordLines(words), limit }, readListedContext);
}

QList<WorkItemRecord> WorkQueries::fetchWorkItemsWithWords(const QString& module, const QStringList& words, int limit,
                                                           ItemOwner owner, const QString& search)
{
    if (words.isEmpty() || !m_db.tableExists(QStringLiteral("work_item")))
        return {};
    const QString texts = owner == ItemOwner::Searched ? QStringLiteral("kind, title, summary, owner")
                                                       : QStringLiteral("kind, title, summary");
    const auto [searched, searchValues] = searchTest(search, searchedItemColumns);
    // The rows found are ranked by their order alone and only those kept are read whole: a module's finance items
    // are thousands.
    return m_db.select(itemColumns
                           + QStringLiteral("WHERE rowid IN (SELECT rowid FROM work_item NOT INDEXED\n"
                                            "WHERE module=? AND holds_word(?, %1)%2\n")
                                 .arg(texts, searched)
                           + itemOrder.chopped(1) + QStringLiteral(")\n") + itemOrder,
                       QList<DbValue> { module.toLower(), wordLines(words) } + searchValues
                           + QList<DbValue> { limit, limit },
                       readItem);
}

QList<WorkDecisionRecord> WorkQueries::fetchWorkDecisionsWithWords(const QString& module, const QStringList& words,
                                                                   int limit)
{
    if (words.isEmpty() || !m_db.tableExists(QStringLiteral("work_decision")))
        return {};
    return m_db.select(decisionFields
                           + QStringLiteral("FROM work_decision NOT INDEXED\n"
                                            "WHERE module=? AND holds_word(?, title, proposal, rationale, risk)\n")
                           + decisionOrder,
                       { module.toLower(), wordLines(words), limit }, readDecision);
}

QList<WorkEvidenceRecord> WorkQueries::fetchWorkEvidenceWithWords(const QString& module, const QStringList& words,
                                                                  int limit)
{
    if (words.isEmpty() || !m_db.tableExists(QStringLiteral("work_evidence")))
        return {};
    return m_db.select(evidenceFields
                           + QStringLiteral("FROM work_evidence NOT INDEXED\n"
                                            "WHERE module=? AND holds_word(?, kind, title, source, uri, summary)\n")
                           + evidenceOrder,
                       { module.toLower(), wordLines(words), limit }, readEvidence);
}

std::pair<int, int> WorkQueries::countWorkItemsWithWords(const QString& module, const QStringList& words,
                                                         ItemOwner owner, const QString& search)
{
    if (words.isEmpty() || !m_db.tableExists(QStringLiteral("work_item")))
        return { 0, 0 };
    const QString texts = owner == ItemOwner::Searched ? QStringLiteral("kind, title, summary, owner")
                                                       : QStringLiteral("kind, title, summary");
    const auto [searched, searchValues] = searchTest(search, searchedItemColumns);
    return m_db
        .selectOne(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(status IS NOT 'done'),0) FROM work_item NOT INDEXED\n"
                                  "WHERE module=? AND holds_word(?, %1)%2;")
                       .arg(texts, searched),
                   QList<DbValue> { module.toLower(), wordLines(words) } + searchValues,
                   [](const Statement& row) {
                       return std::pair { row.int32(0), row.int32(1) };
                   })
        .value_or(std::pair { 0, 0 });
}

WorkWordCounts WorkQueries::countWorkWithWords(const QString& module, const QStringList& words)
{
    WorkWordCounts counts;
    if (words.isEmpty())
        return counts;
    const QString lower = module.toLower();
    const QString lines = wordLines(words);
    if (m_db.tableExists(QStringLiteral("work_context")))
        counts.contexts = countOf(m_db,
                                  QStringLiteral("SELECT COUNT(*) FROM work_context WHERE module=? AND "
                                                 "holds_word(?, kind, slug, title, subtitle, external_ref);"),
                                  { lower, lines });
    const auto pair = [](const Statement& row) { return std::pair { row.int32(0), row.int32(1) }; };
    std::tie(counts.items, counts.itemsNotDone) = countWorkItemsWithWords(module, words, ItemOwner::Searched);
    if (m_db.tableExists(QStringLiteral("work_decision"))) {
        const auto decisions = m_db.selectOne(
            QStringLiteral("SELECT COUNT(*), COALESCE(SUM(status IS 'proposed'),0) FROM work_decision NOT INDEXED\n"
                           "WHERE module=? AND holds_word(?, title, proposal, rationale, risk);"),
            { lower, lines }, pair);
        std::tie(counts.decisions, counts.proposedDecisions) = decisions.value_or(std::pair { 0, 0 });
    }
    if (m_db.tableExists(QStringLiteral("work_evidence")))
        counts.evidence = countOf(m_db,
                                  QStringLiteral("SELECT COUNT(*) FROM work_evidence NOT INDEXED WHERE module=? AND "
                                                 "holds_word(?, kind, title, source, uri, summary);"),
                                  { lower, lines });
    return counts;
}

int WorkQueries::countWorkDecisions(const QString& module, const QString& status)
{
    if (!m_db.tableExists(QStringLiteral("work_decision")))
        return 0;
    return m_db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM work_decision WHERE module=? AND status=?;"),
                { module.toLower(), status })
        .value_or(QString())
        .toInt();
}

int WorkQueries::countWorkItemsExcept(const QString& module, const QStringList& excludedStatuses, const QString& search)
{
    if (!m_db.tableExists(QStringLiteral("work_item")))
        return 0;
    const auto [searched, searchValues] = searchTest(search, searchedItemText);
    return countOf(m_db,
                   QStringLiteral("SELECT COUNT(*) FROM work_item WHERE module=? AND ")
                       + statusTest(excludedStatuses, false) + searched + QLatin1Char(';'),
                   QList<DbValue> { module.toLower() } + lowerValues(excludedStatuses) + searchValues);
}

QList<WorkItemRecord> WorkQueries::fetchWorkItemsExcept(const QString& module, const QStringList& excludedStatuses,
                                                        int limit, const QString& search)
{
    if (!m_db.tableExists(QStringLiteral("work_item")))
        return {};
    const auto [searched, searchValues] = searchTest(search, searchedItemText);
    return m_db.select(itemColumns + QStringLiteral("WHERE module=? AND ") + statusTest(excludedStatuses, false)
                           + searched + QLatin1Char('\n') + itemOrder,
                       QList<DbValue> { module.toLower() } + lowerValues(excludedStatuses) + searchValues
                           + QList<DbValue> { limit },
                       readItem);
}

QList<WorkItemRecord> WorkQueries::fetchWorkItemQueue(const QString& module, const std::optional<QString>& contextId,
                                                      const QStringList& closedStatuses, int limit,
                                                      const WorkItemTest& test)
{
    if (!m_db.tableExists(QStringLiteral("work_item")))
        return {};
    // The open rows, then as many closed ones as the limit leaves, each walked in the order of an index of its scope
    // (see fetchWorkItems); the rows kept are shown in the list's order.
    const QString scope
        = contextId ? QStringLiteral("module=? AND context_id=? AND ") : QStringLiteral("module=? AND ");
    QList<DbValue> scopeValues { module.toLower() };
    if (contextId)
        scopeValues << *contextId;
    const auto [tested, testValues] = itemTest(test);
    const QList<DbValue> values = scopeValues + lowerValues(closedStatuses) + testValues + QList<DbValue> { limit };
    const auto rows = [&](bool closed) {
        return QStringLiteral("SELECT rowid AS r FROM work_item WHERE ") + scope + statusTest(closedStatuses, closed)
            + QStringLiteral(" AND ") + tested + QStringLiteral(" ORDER BY ") + itemRank + QStringLiteral(" LIMIT ?");
    };
    return m_db.select(QStringLiteral("WITH open_items AS (") + rows(false) + QStringLiteral(")\n") + itemColumns
                           + QStringLiteral("WHERE rowid IN (SELECT r FROM open_items UNION ALL SELECT r FROM (")
                           + rows(true) + QStringLiteral(" - (SELECT COUNT(*) FROM open_items)))\nORDER BY ") + itemRank
                           + QLatin1Char(';'),
                       values + values, readItem);
}

QList<std::pair<QString, int>> WorkQueries::countWorkItemsByContextExcept(const QString& module,
                                                                          const QStringList& excludedStatuses,
                                                                          const QString& search)
{
    if (!m_db.tableExists(QStringLiteral("work_item")))
        return {};
    const auto [searched, searchValues] = searchTest(search, searchedItemText);
    return m_db.select(QStringLiteral("SELECT COALESCE(context_id,''), COUNT(*) FROM work_item WHERE module=? AND ")
                           + statusTest(excludedStatuses, false) + searched + QStringLiteral(" GROUP BY 1;"),
                       QList<DbValue> { module.toLower() } + lowerValues(excludedStatuses) + searchValues,
                       [](const Statement& row) {
                           return std::pair { row.text(0), row.int32(1) };
                       });
}

int WorkQueries::countWorkContexts(const QString& module)
{
    if (!m_db.tableExists(QStringLiteral("work_context")))
        return 0;
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM work_context WHERE module=?;"), { module.toLower() })
        .value_or(QString())
        .toInt();
}

std::pair<int, int> WorkQueries::countWorkAgents(const QString& module, const std::optional<QString>& contextId,
                                                 const QString& search)
{
    if (!m_db.tableExists(QStringLiteral("work_agent")))
        return { 0, 0 };
    QList<DbValue> values { module.toLower() };
    if (contextId)
        values << *contextId;
    const auto [searched, searchValues] = searchTest(search, searchedAgentColumns);
    return m_db
        .selectOne(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(status IN ('live','running')),0) FROM work_agent "
                                  "WHERE module=?")
                       + (contextId ? QStringLiteral(" AND context_id=?") : QString()) + searched + QLatin1Char(';'),
                   values + searchValues,
                   [](const Statement& row) {
                       return std::pair { row.int32(0), row.int32(1) };
                   })
        .value_or(std::pair { 0, 0 });
}

int WorkQueries::countWorkEvidence(const QString& module, const std::optional<QString>& contextId,
                                   const QString& search)
{
    if (!m_db.tableExists(QStringLiteral("work_evidence")))
        return 0;
    QList<DbValue> values { module.toLower() };
    if (contextId)
        values << *contextId;
    const auto [searched, searchValues] = searchTest(search, searchedEvidenceColumns);
    return countOf(m_db,
                   QStringLiteral("SELECT COUNT(*) FROM work_evidence WHERE module=?")
                       + (contextId ? QStringLiteral(" AND context_id=?") : QString()) + searched + QLatin1Char(';'),
                   values + searchValues);
}

WorkListCounts WorkQueries::countWorkLists(const QString& module, const std::optional<QString>& contextId,
                                           const QStringList& closedStatuses, const QStringList& highRisks,
                                           const QList<WorkItemTest>& itemTests)
{
    WorkListCounts counts;
    // A context's rows come from the indexes of their context; without one every row of the module counts.
    const QString where
        = contextId ? QStringLiteral(" WHERE module=? AND context_id=?") : QStringLiteral(" WHERE module=?");
    QList<DbValue> scope { module.toLower() };
    if (contextId)
        scope << *contextId;
    counts.testedItems = QList<int>(itemTests.size(), 0);
    if (m_db.tableExists(QStringLiteral("work_item"))) {
        QList<DbValue> values;
        for (const QString& status : closedStatuses)
            values << status;
        // The tests are summed in the same walk through the rows.
        QString sums;
        for (const WorkItemTest& test : itemTests) {
            const auto [tested, testValues] = itemTest(test);
            sums += QStringLiteral(", COALESCE(SUM(") + tested + QStringLiteral("),0)");
            values << testValues;
        }
        const auto items = m_db.selectOne(
            QStringLiteral("SELECT COUNT(*), COALESCE(SUM(lower(COALESCE(status,'')) NOT IN (%1)),0)%2 FROM work_item")
                    .arg(marks(closedStatuses.size()), sums)
                + where + QLatin1Char(';'),
            values + scope, [&itemTests](const Statement& row) {
                QList<int> read;
                for (int column = 0; column < 2 + itemTests.size(); ++column)
                    read << row.int32(column);
                return read;
            });
        if (items) {
            counts.items = items->at(0);
            counts.openItems = items->at(1);
            counts.testedItems = items->mid(2);
        }
    }
    std::tie(counts.agents, counts.liveAgents) = countWorkAgents(module, contextId);
    counts.evidence = countWorkEvidence(module, contextId);
    if (m_db.tableExists(QStringLiteral("work_decision"))) {
        QList<DbValue> values;
        for (const QString& risk : highRisks)
            values << risk;
        const auto decisions
            = m_db.selectOne(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(lower(status)='proposed'),0), "
                                            "COALESCE(SUM(lower(COALESCE(risk,'')) IN (%1)),0) FROM work_decision")
                                     .arg(marks(highRisks.size()))
                                 + where + QLatin1Char(';'),
                             values + scope, [](const Statement& row) {
                                 return std::array { row.int32(0), row.int32(1), row.int32(2) };
                             });
        if (decisions) {
            counts.decisions = (*decisions)[0];
            counts.proposedDecisions = (*decisions)[1];
            counts.highRiskDecisions = (*decisions)[2];
        }
    }
    if (m_db.tableExists(QStringLiteral("work_message")))
        counts.messages
            = countOf(m_db, QStringLiteral("SELECT COUNT(*) FROM work_message") + where + QLatin1Char(';'), scope);
    return counts;
}

QList<std::pair<QString, int>> WorkQueries::countWorkContextsByKind(const QString& module)
{
    if (!m_db.tableExists(QStringLiteral("work_context")))
        return {};
    return m_db.select(QStringLiteral("SELECT COALESCE(NULLIF(kind,''), status), COUNT(*) FROM work_context "
                                      "WHERE module=? GROUP BY 1;"),
                       { module.toLower() }, [](const Statement& row) {
                           return std::pair { row.text(0), row.int32(1) };
                       });
}

QList<WorkMemoryRecord> WorkQueries::fetchWorkMemory(const QString& module, const std::optional<QString>& contextId,
                                                     int limit)
{
    if (!m_db.tableExists(QStringLiteral("work_memory")))
        return {};
    return m_db.select(QStringLiteral("SELECT id, COALESCE(context_id,''), module, kind, body, source, confidence, "
                                      "status, owner, updated_at\n"
                                      "FROM work_memory\n"
                                      "WHERE module=? AND (? IS NULL OR context_id=?)\n"
                                      "ORDER BY CASE status WHEN 'proposed' THEN 0 WHEN 'approved' THEN 1 ELSE 2 END, "
                                      "julianday(updated_at) IS NULL, updated_at DESC\n"
                                      "LIMIT ?;"),
                       { module.toLower(), contextId, contextId, limit }, [](const Statement& row) {
                           return WorkMemoryRecord { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                                                     row.text(5), row.text(6), row.text(7), row.text(8), row.text(9) };
                       });
}

QList<WorkMemoryRecord> WorkQueries::fetchWorkMemoryOfStatus(const QString& module,
                                                             const std::optional<QString>& contextId,
                                                             const QString& status, bool among, int limit)
{
    if (!m_db.tableExists(QStringLiteral("work_memory")))
        return {};
    return m_db.select(QStringLiteral("SELECT id, COALESCE(context_id,''), module, kind, body, source, confidence, "
                                      "status, owner, updated_at\n"
                                      "FROM work_memory\n"
                                      "WHERE module=? AND (? IS NULL OR context_id=?) AND (COALESCE(status,'')=?)=?\n"
                                      "ORDER BY CASE status WHEN 'proposed' THEN 0 WHEN 'approved' THEN 1 ELSE 2 END, "
                                      "julianday(updated_at) IS NULL, updated_at DESC\n"
                                      "LIMIT ?;"),
                       { module.toLower(), contextId, contextId, status, among ? 1 : 0, limit },
                       [](const Statement& row) {
                           return WorkMemoryRecord { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                                                     row.text(5), row.text(6), row.text(7), row.text(8), row.text(9) };
                       });
}

QList<WorkMessageRecord> WorkQueries::fetchWorkMessages(const QString& module, const std::optional<QString>& contextId,
                                                        int limit)
{
    if (!m_db.tableExists(QStringLiteral("work_message")))
        return {};
    // A chat shows its latest messages: take the newest `limit`, then turn them oldest first. Messages of the same
    // second keep the order they were written in.
    QList<WorkMessageRecord> messages
        = m_db.select(messageColumns
                          + QStringLiteral("WHERE module=? AND (? IS NULL OR context_id=?)\n"
                                           "ORDER BY created_at DESC, rowid DESC\n"
                                           "LIMIT ?;"),
                      { module.toLower(), contextId, contextId, limit }, readMessage);
    std::reverse(messages.begin(), messages.end());
    return messages;
}

Result<void> WorkQueries::touchWorkContext(const std::optional<QString>& contextId, const QString& at)
{
    if (!contextId || !m_db.tableExists(QStringLiteral("work_context")))
        return {};
    if (!m_db.run(QStringLiteral("UPDATE work_context SET updated_at=? WHERE id=?;"), { at, *contextId }))
        return m_db.failure(QStringLiteral("Updating the work context"));
    return {};
}

Result<WorkMessageRecord> WorkQueries::insertWorkMessage(const QString& module, const std::optional<QString>& contextId,
                                                         const QString& speaker, const QString& role,
                                                         const QString& kind, const QString& body)
{
    const QString action = QStringLiteral("Posting the message");
    if (!m_db.tableExists(QStringLiteral("work_message")))
        return missingTable(action, QStringLiteral("work_message"));
    const QString trimmedBody = body.trimmed();
    if (trimmedBody.isEmpty())
        return Failure { action + QStringLiteral(" failed: the message is blank") };
    const QString id = QStringLiteral("msg:swift:") + lowerUuid();
    const QString now = m_db.isoNow();
    if (!m_db.run(
            QStringLiteral("INSERT INTO work_message(id, context_id, module, session_id, agent_id, speaker, role, "
                           "kind, body, status, metadata_json, created_at) "
                           "VALUES(?,?,?,?,?,?,?,?,?,?,?,?);"),
            { id, contextId, module.toLower(), std::nullopt, std::nullopt, speaker, role, kind, trimmedBody,
              QStringLiteral("posted"), QStringLiteral("{}"), now }))
        return m_db.failure(action);
    // Read back by id: a long chat would not show the new message among its oldest rows. The message is stored even
    // when the read-back fails, so that is no failure (a retry would post it twice).
    return m_db.selectOne(messageColumns + QStringLiteral("WHERE id=?;"), { id }, readMessage)
        .value_or(WorkMessageRecord { id, contextId.value_or(QString()), module.toLower(), speaker, role, kind,
                                      trimmedBody, QStringLiteral("posted"), now });
}

Result<QString> WorkQueries::insertWorkItem(const NewWorkItem& item)
{
    const QString action = QStringLiteral("Creating the work item");
    if (!m_db.tableExists(QStringLiteral("work_item")))
        return missingTable(action, QStringLiteral("work_item"));
    const QString id = QStringLiteral("item:swift:") + lowerUuid();
    const QString now = m_db.isoNow();
    if (!m_db.run(QStringLiteral("INSERT INTO work_item(id, context_id, module, kind, title, status, priority, owner, "
                                 "session_id, source, summary, due_at, metadata_json, created_at, updated_at) "
                                 "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);"),
                  { id, item.contextId, item.module, item.kind, item.title, item.status, item.priority, item.owner,
                    item.sessionId, item.source, item.summary, item.dueAt, item.metadataJson, now, now }))
        return m_db.failure(action);
    touchWorkContext(item.contextId, now).logIfFailed("WorkQueries.insertWorkItem");
    return id;
}

Result<QString> WorkQueries::insertWorkMemory(const NewWorkMemory& memory)
{
    const QString action = QStringLiteral("Proposing the memory");
    if (!m_db.tableExists(QStringLiteral("work_memory")))
        return missingTable(action, QStringLiteral("work_memory"));
    const QString id = QStringLiteral("mem:swift:") + lowerUuid();
    const QString now = m_db.isoNow();
    if (!m_db.run(QStringLiteral("INSERT INTO work_memory(id, context_id, module, kind, body, source, confidence, "
                                 "status, owner, verified_at, created_at, updated_at)\n"
                                 "VALUES(?,?,?,?,?,?,?,'proposed',?,'',?,?);"),
                  { id, memory.contextId, memory.module, memory.kind, memory.body, memory.source, memory.confidence,
                    memory.owner, now, now }))
        return m_db.failure(action);
    touchWorkContext(memory.contextId, now).logIfFailed("WorkQueries.insertWorkMemory");
    return id;
}

Result<QString> WorkQueries::insertWorkEvidence(const NewWorkEvidence& evidence)
{
    const QString action = QStringLiteral("Saving the evidence");
    if (!m_db.tableExists(QStringLiteral("work_evidence")))
        return missingTable(action, QStringLiteral("work_evidence"));
    const QString id = QStringLiteral("ev:swift:") + lowerUuid();
    const QString now = m_db.isoNow();
    if (!m_db.run(QStringLiteral("INSERT INTO work_evidence(id, context_id, module, item_id, session_id, kind, title, "
                                 "source, uri, summary, metadata_json, created_at) "
                                 "VALUES(?,?,?,?,?,?,?,?,?,?,?,?);"),
                  { id, evidence.contextId, evidence.module, evidence.itemId, evidence.sessionId, evidence.kind,
                    evidence.title, evidence.source, evidence.uri, evidence.summary, evidence.metadataJson, now }))
        return m_db.failure(action);
    touchWorkContext(evidence.contextId, now).logIfFailed("WorkQueries.insertWorkEvidence");
    return id;
}

Result<WorkStatusChange> WorkQueries::changeStatus(const QString& table, const QString& action, const QString& id,
                                                   const QString& shownStatus, const QString& status,
                                                   const QString& assignments, const QList<DbValue>& values)
{
    if (!m_db.tableExists(table))
        return missingTable(action, table);
    const QString trimmedId = id.trimmed();
    const QString trimmedStatus = status.trimmed();
    if (trimmedStatus.isEmpty())
        return Failure { action + QStringLiteral(" failed: no status was given") };
    if (trimmedId.isEmpty())
        return WorkStatusChange::Gone;
    const QString now = m_db.isoNow();
    // Table names come from our own code, never from outside input.
    QList<DbValue> bound = values;
    bound << trimmedStatus << now << trimmedId << shownStatus;
    const LocalDB::WriteResult written
        = m_db.write(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + assignments
                         + QStringLiteral("status=?, updated_at=? "
                                          "WHERE id=? AND COALESCE(status,'')=?;"),
                     bound);
    if (!written.ok())
        return m_db.failure(action);
    if (written.changes == 0) {
        // Nothing matched: either another writer moved the status or the row is gone.
        const LocalDB::ReadCheck check(m_db);
        const std::optional<QString> stillThere = m_db.scalar(
            QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE id=? LIMIT 1;"), { trimmedId });
        if (check.failed())
            return m_db.failure(action);
        return stillThere ? WorkStatusChange::Moved : WorkStatusChange::Gone;
    }
    if (m_db.tableExists(QStringLiteral("work_context"))) {
        if (!m_db.run(QStringLiteral("UPDATE work_context SET updated_at=? WHERE id=(SELECT context_id FROM ") + table
                          + QStringLiteral(" WHERE id=?);"),
                      { now, trimmedId }))
            logFailure("WorkQueries.changeStatus", m_db.failure(stampingContext).message);
    }
    return WorkStatusChange::Changed;
}

Result<WorkStatusChange> WorkQueries::updateWorkDecisionStatus(const QString& id, const QString& shownStatus,
                                                               const QString& status, const QString& decidedBy)
{
    return changeStatus(QStringLiteral("work_decision"), QStringLiteral("Deciding the decision"), id, shownStatus,
                        status, QStringLiteral("decided_by=?, "), { decidedBy });
}

Result<WorkStatusChange> WorkQueries::updateWorkItemStatus(const QString& id, const QString& shownStatus,
                                                           const QString& status)
{
    return changeStatus(QStringLiteral("work_item"), QStringLiteral("Changing the work item"), id, shownStatus, status,
                        QString(), {});
}

Result<WorkStatusChange> WorkQueries::updateWorkMemoryStatus(const QString& id, const QString& shownStatus,
                                                             const QString& status, const QString& owner)
{
    // Moving away from "approved" clears an earlier verification.
    const QString verifiedAt = status.trimmed() == QStringLiteral("approved") ? m_db.isoNow() : QString();
    return changeStatus(QStringLiteral("work_memory"), QStringLiteral("Changing the memory proposal"), id, shownStatus,
                        status, QStringLiteral("owner=?, verified_at=?, "), { owner, verifiedAt });
}

Result<QString> WorkQueries::insertReadyWorkSession(const NewWorkSession& session)
{
    const QString action = QStringLiteral("Recording the session");
    if (!m_db.tableExists(QStringLiteral("work_session")))
        return missingTable(action, QStringLiteral("work_session"));
    const QString id = QStringLiteral("sess:swift:") + lowerUuid();
    const QString now = m_db.isoNow();
    if (!m_db.run(QStringLiteral("INSERT INTO work_session(id, context_id, module, purpose, owner, tool, status, pid, "
                                 "cwd, endpoint, current_item_id, heartbeat_at, metadata_json, created_at, "
                                 "updated_at)\n"
                                 "VALUES(?,?,?,?,?,?,?,NULL,'',?,NULL,?,?,?,?);"),
                  { id, session.contextId, session.module.toLower(), session.purpose, session.owner, session.tool,
                    QStringLiteral("ready"), session.endpoint, now, QStringLiteral("{}"), now, now }))
        return m_db.failure(action);
    return id;
}

Result<QString> WorkQueries::upsertWorkAgent(const WorkAgentRegistration& agent)
{
    const QString action = QStringLiteral("Registering the agent");
    if (!m_db.tableExists(QStringLiteral("work_agent")))
        return missingTable(action, QStringLiteral("work_agent"));
    const QString module = agent.module.toLower();
    const QString now = m_db.isoNow();
    const QString newId = QStringLiteral("agent:swift:") + lowerUuid();
    // The key counts a missing context as one value (NULLs never match each other in a plain unique key), so
    // registering an agent without a context twice refreshes one row instead of adding another.
    if (!m_db.run(
            QStringLiteral("INSERT INTO work_agent(id, context_id, module, name, tool, role, status, current_task, "
                           "session_id, heartbeat_at, created_at, updated_at)\n"
                           "VALUES(?,?,?,?,?,?,?,?,?,?,?,?)\n"
                           "ON CONFLICT(module, COALESCE(context_id,''), name, tool) DO UPDATE SET\n"
                           "  role=excluded.role,\n"
                           "  status=excluded.status,\n"
                           "  current_task=excluded.current_task,\n"
                           "  session_id=excluded.session_id,\n"
                           "  heartbeat_at=excluded.heartbeat_at,\n"
                           "  updated_at=excluded.updated_at;"),
            { newId, agent.contextId, module, agent.name, agent.tool, agent.role, agent.status, agent.currentTask,
              agent.sessionId, now, now, now }))
        return m_db.failure(action);
    const LocalDB::ReadCheck check(m_db);
    const std::optional<QString> id = m_db.scalar(
        QStringLiteral("SELECT id FROM work_agent WHERE module=? AND COALESCE(context_id,'')=COALESCE(?,'') "
                       "AND name=? AND tool=? LIMIT 1;"),
        { module, agent.contextId, agent.name, agent.tool });
    if (!id)
        return check.failed() ? m_db.failure(action)
                              : Failure { action + QStringLiteral(" failed: no row was stored") };
    return *id;
}

std::optional<QString> WorkQueries::latestWorkContextId(const QString& module)
{
    if (!m_db.tableExists(QStringLiteral("work_context")))
        return std::nullopt;
    return m_db.scalar(
        QStringLiteral("SELECT id FROM work_context WHERE module=? ORDER BY julianday(updated_at) IS NULL, "
                       "updated_at DESC LIMIT 1;"),
        { module.toLower() });
}

namespace {
const QString contextColumns = QStringLiteral(
    "SELECT id, module, kind, slug, title, subtitle, status, owner, external_ref, updated_at FROM work_context\n");

WorkContextRow readContext(const Statement& row)
{
    return WorkContextRow { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                            row.text(5), row.text(6), row.text(7), row.text(8), row.text(9) };
}
} // namespace

std::optional<WorkContextRow> WorkQueries::fetchWorkContextBySlug(const QString& module, const QString& slug)
{
    if (!m_db.tableExists(QStringLiteral("work_context")))
        return std::nullopt;
    return m_db.selectOne(contextColumns + QStringLiteral("WHERE module=? AND slug=? LIMIT 1;"),
                          { module.trimmed().toLower(), slug }, readContext);
}

std::optional<WorkContextRow> WorkQueries::findProjectContext(const QString& module, const QString& projectId,
                                                              const QString& slug)
{
    if (!m_db.tableExists(QStringLiteral("work_context")))
        return std::nullopt;
    const QString lowerModule = module.trimmed().toLower();
    // An empty id would match every context that carries no reference.
    if (!projectId.isEmpty()) {
        // Earlier versions could leave two contexts with one project's id: the one under the project's slug is the
        // one they showed.
        if (std::optional<WorkContextRow> own = m_db.selectOne(
                contextColumns
                    + QStringLiteral("WHERE module=? AND external_ref=?\n"
                                     "ORDER BY slug IS ? DESC, julianday(updated_at) IS NULL, updated_at DESC\n"
                                     "LIMIT 1;"),
                { lowerModule, projectId, slug }, readContext))
            return own;
    }
    return m_db.selectOne(contextColumns
                              + QStringLiteral("WHERE module=? AND slug=? AND COALESCE(external_ref,'')='' LIMIT 1;"),
                          { lowerModule, slug }, readContext);
}

QString WorkQueries::newProjectContextId(const QString& module, const QString& projectId, const QString& slug)
{
    const QString lowerModule = module.trimmed().toLower();
    const QString bySlug = QStringLiteral("ctx:") + lowerModule + QLatin1Char(':') + slug;
    // A context that kept its id through a rename of its project still holds the id of the old slug.
    if (!m_db.scalar(QStringLiteral("SELECT 1 FROM work_context WHERE id=? LIMIT 1;"), { bySlug }))
        return bySlug;
    return QStringLiteral("ctx:") + lowerModule + QLatin1Char(':') + projectId;
}

QString WorkQueries::projectContextId(const QString& module, const QString& projectId, const QString& slug)
{
    if (const std::optional<WorkContextRow> own = findProjectContext(module, projectId, slug))
        return own->id;
    return newProjectContextId(module, projectId, slug);
}

Result<QString> WorkQueries::upsertWorkContext(const WorkContextDraft& context, const QString& at)
{
    return saveWorkContext(context, at, SameSlug::Update);
}

Result<QString> WorkQueries::insertWorkContext(const WorkContextDraft& context, const QString& at)
{
    return saveWorkContext(context, at, SameSlug::Fail);
}

Result<QString> WorkQueries::saveWorkContext(const WorkContextDraft& context, const QString& at, SameSlug sameSlug)
{
    const QString action = QStringLiteral("Saving the work context");
    if (!m_db.tableExists(QStringLiteral("work_context")))
        return missingTable(action, QStringLiteral("work_context"));
    const QString module = context.module.trimmed().toLower();
    const QString slug = context.slug.trimmed().toLower();
    const QString id = QStringLiteral("ctx:") + module + QLatin1Char(':') + slug;
    const QString onConflict = sameSlug == SameSlug::Fail ? QString()
                                                          : QStringLiteral("\nON CONFLICT(module, slug) DO UPDATE SET\n"
                                                                           "  kind=excluded.kind,\n"
                                                                           "  title=excluded.title,\n"
                                                                           "  subtitle=excluded.subtitle,\n"
                                                                           "  status=excluded.status,\n"
                                                                           "  owner=excluded.owner,\n"
                                                                           "  external_ref=excluded.external_ref,\n"
                                                                           "  metadata_json=excluded.metadata_json,\n"
                                                                           "  updated_at=excluded.updated_at");
    if (!m_db.run(QStringLiteral("INSERT INTO work_context(id, module, kind, slug, title, subtitle, status, owner, "
                                 "external_ref, metadata_json, created_at, updated_at)\n"
                                 "VALUES(?,?,?,?,?,?,?,?,?,?,?,?)")
                      + onConflict + QLatin1Char(';'),
                  { id, module, context.kind, slug, context.title, context.subtitle, QStringLiteral("active"),
                    context.owner, context.externalRef, QStringLiteral("{}"), at, at }))
        return m_db.failure(action);
    if (sameSlug == SameSlug::Fail)
        return id;
    // The row of an earlier save keeps its id, which need not be the one computed here.
    return m_db
        .scalar(QStringLiteral("SELECT id FROM work_context WHERE module=? AND slug=? LIMIT 1;"), { module, slug })
        .value_or(id);
}

Result<QString> WorkQueries::syncProjectContext(const WorkContextDraft& context, const QString& status,
                                                const QString& at)
{
    const QString action = QStringLiteral("Saving the work context");
    if (!m_db.tableExists(QStringLiteral("work_context")))
        return missingTable(action, QStringLiteral("work_context"));
    const QString module = context.module.trimmed().toLower();
    const QString slug = context.slug.trimmed().toLower();
    const QString& projectId = context.externalRef;
    // The look-ups and the write in one transaction: another writer's context cannot take the slug or the id between.
    LocalDB::Transaction transaction(m_db);
    if (!transaction.isActive())
        return m_db.failure(action);
    const LocalDB::ReadCheck check(m_db);
    const std::optional<WorkContextRow> own = findProjectContext(module, projectId, slug);
    const std::optional<WorkContextRow> holder = fetchWorkContextBySlug(module, slug);
    if (check.failed())
        return m_db.failure(action);
    QString id;
    if (own) {
        id = own->id;
        // The slug is unique in a module: the context keeps its own while another holds the project's.
        const QString newSlug = !holder || holder->id == own->id ? slug : own->slug;
        if (!m_db.run(QStringLiteral("UPDATE work_context SET kind=?, title=?, subtitle=?, status=?, external_ref=?, "
                                     "slug=?, updated_at=?\n"
                                     "WHERE id=? AND (kind IS NOT ? OR title IS NOT ? OR subtitle IS NOT ? "
                                     "OR status IS NOT ? OR external_ref IS NOT ? OR slug IS NOT ?);"),
                      { context.kind, context.title, context.subtitle, status, projectId, newSlug, at, id, context.kind,
                        context.title, context.subtitle, status, projectId, newSlug }))
            return m_db.failure(action);
    } else {
        id = newProjectContextId(module, projectId, slug);
        const QString newSlug = holder ? projectId.toLower() : slug;
        if (!m_db.run(QStringLiteral("INSERT INTO work_context(id, module, kind, slug, title, subtitle, status, owner, "
                                     "external_ref, metadata_json, created_at, updated_at)\n"
                                     "VALUES(?,?,?,?,?,?,?,?,?,?,?,?);"),
                      { id, module, context.kind, newSlug, context.title, context.subtitle, status, context.owner,
                        projectId, QStringLiteral("{}"), at, at }))
            return m_db.failure(action);
    }
    if (!transaction.commit())
        return m_db.failure(action);
    return id;
}

Result<QString> WorkQueries::insertWorkDecision(const WorkDecisionProposal& decision, const QString& at)
{
    const QString action = QStringLiteral("Proposing the decision");
    if (!m_db.tableExists(QStringLiteral("work_decision")))
        return missingTable(action, QStringLiteral("work_decision"));
    const QString id = QStringLiteral("dec:swift:") + lowerUuid();
    if (!m_db.run(QStringLiteral("INSERT INTO work_decision(id, context_id, module, title, status, proposal, "
                                 "rationale, risk, decided_by, created_at, updated_at)\n"
                                 "VALUES(?,?,?,?,?,?,?,?,?,?,?);"),
                  { id, decision.contextId, decision.module.toLower(), decision.title, QStringLiteral("proposed"),
                    decision.proposal, decision.rationale, decision.risk, QString(), at, at }))
        return m_db.failure(action);
    return id;
}
