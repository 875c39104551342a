#include "db/MergeQueries.h"

#include "db/ContactQueries.h"
#include "db/LocalDB.h"
#include "db/WAName.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <array>
#include <utility>

namespace {
const QString emailSignal = QStringLiteral("email");
const QString phoneSignal = QStringLiteral("phone");
const QString nameSignal = QStringLiteral("name");

// The letters of a lower-cased name (Unicode letters only), the key that groups contacts of one name.
QString letters(const QString& lowerName)
{
    QString key;
    for (const char32_t codePoint : lowerName.toUcs4()) {
        if (QChar::isLetter(codePoint))
            key += QString::fromUcs4(&codePoint, 1);
    }
    return key;
}

bool isPlaceholderName(const QString& lowerName)
{
    static const std::array<QString, 4> prefixes { QStringLiteral("whatsapp user"), QStringLiteral("group"),
                                                   QStringLiteral("unknown"), QStringLiteral("+") };
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const QString& prefix) { return lowerName.startsWith(prefix); });
}

// The letters of the lower-cased display name by which contacts of one name are suggested; empty for a name that
// groups with nobody (under two letters, or a placeholder such as "Unknown" or a phone number).
QString nameKey(const QString& displayName)
{
    const QString lowerName = WAName::pretty(displayName).toLower();
    const QString key = letters(lowerName);
    if (key.size() < 2 || isPlaceholderName(lowerName))
        return QString();
    return key;
}

// The pairs of one read of suggestions: each pair resolved to the contacts that stand for its two sides, once, with
// the first signal that found it, up to the limit. Every look-up is keyed and kept for the rest of the read.
class PairCollector final
{
public:
    PairCollector(LocalDB& db, const QString& workspace, int limit)
        : m_db(db)
        , m_workspace(workspace)
        , m_limit(limit)
    {
    }

    bool full() const { return m_candidates.size() >= m_limit; }
    const QList<MergeCandidate>& candidates() const { return m_candidates; }

    // Both sides resolve to their effective contacts; a pair of one person, or with a side that is not a live
    // contact of the workspace with live conversations, or found before, adds nothing.
    void consider(const QString& x, const QString& y, const QString& signal)
    {
        if (full())
            return;
        const QString ex = effective(x);
        const QString ey = effective(y);
        if (ex == ey || !hasConversations(ex) || !hasConversations(ey))
            return;
        const QString& a = std::min(ex, ey);
        const QString& b = std::max(ex, ey);
        const QString pairKey = a + QLatin1Char('|') + b;
        if (m_seenPairs.contains(pairKey))
            return;
        m_seenPairs.insert(pairKey);
        m_candidates.append(MergeCandidate { a, name(a), b, name(b), signal });
    }

    QString effective(const QString& id)
    {
        auto found = m_effective.constFind(id);
        if (found == m_effective.constEnd())
            found = m_effective.insert(id, ContactQueries(m_db).effectiveContactId(id));
        return *found;
    }

    bool hasConversations(const QString& id)
    {
        auto found = m_withConversations.constFind(id);
        if (found == m_withConversations.constEnd()) {
            found = m_withConversations.insert(
                id,
                m_db.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM contact ct WHERE ct.id=? AND "
                                           "ct.workspace_id=? AND ct.deleted_at IS NULL AND EXISTS(SELECT 1 FROM "
                                           "unified_conversation c WHERE c.contact_id=ct.id AND c.deleted_at IS "
                                           "NULL));"),
                            { id, m_workspace })
                    == QStringLiteral("1"));
        }
        return *found;
    }

private:
    QString name(const QString& id)
    {
        return WAName::pretty(
            m_db.scalar(QStringLiteral("SELECT COALESCE(display_name,'') FROM contact WHERE id=?;"), { id })
                .value_or(QString()));
    }

    LocalDB& m_db;
    QString m_workspace;
    int m_limit;
    QList<MergeCandidate> m_candidates;
    QSet<QString> m_seenPairs;
    QHash<QString, QString> m_effective;
    QHash<QString, bool> m_withConversations;
};

// The identities that share a value of `column` ("email" or "phone", constants of this file) with a later contact:
// the pairs (a, b) of the whole workspace, or those with `contactId` on one side. Only identity a is held to the
// workspace.
QString sharedIdentitySql(const QString& column, const QString& side)
{
    return QStringLiteral("SELECT a.contact_id, b.contact_id FROM contact_identity a JOIN contact_identity b\n"
                          "  ON a.%1=b.%1 AND a.contact_id<b.contact_id\n"
                          "WHERE a.workspace_id=? AND a.%1 IS NOT NULL AND a.%1!='' AND a.deleted_at IS NULL AND "
                          "b.deleted_at IS NULL%2;")
        .arg(column, side);
}

// The contacts of the workspace with live conversations whose name key is `key`, by id.
const QString sameNameSql = QStringLiteral(
    "SELECT k.contact_id FROM contact_name_key k JOIN contact ct ON ct.id=k.contact_id\n"
    "WHERE k.name_key=? AND k.contact_id>? AND ct.workspace_id=? AND ct.deleted_at IS NULL\n"
    "  AND EXISTS(SELECT 1 FROM unified_conversation c WHERE c.contact_id=ct.id AND c.deleted_at IS NULL)\n"
    "ORDER BY k.contact_id LIMIT ?;");
// How many contacts of one name a read takes at a time.
constexpr int sameNamePage = 64;
} // namespace

bool MergeQueries::refreshNameKeys()
{
    const QString pending = QStringLiteral("SELECT EXISTS(SELECT 1 FROM contact_name_key WHERE name_key IS NULL);");
    if (m_db.scalar(pending) != QStringLiteral("1"))
        return true;
    // Read and written in one transaction, so a contact renamed meanwhile cannot get the key of its old name.
    LocalDB::Transaction transaction(m_db);
    if (!transaction.isActive())
        return false;
    const auto names = m_db.select(QStringLiteral("SELECT k.contact_id, COALESCE(c.display_name,'') FROM "
                                                  "contact_name_key k JOIN contact c ON c.id=k.contact_id WHERE "
                                                  "k.name_key IS NULL;"),
                                   {}, [](const Statement& row) { return std::make_pair(row.text(0), row.text(1)); });
    for (const auto& [contactId, displayName] : names) {
        if (!m_db.run(QStringLiteral("UPDATE contact_name_key SET name_key=? WHERE contact_id=?;"),
                      { nameKey(displayName), contactId }))
            return false;
    }
    // Keys of contacts that left without a trigger (replaced rows) are of no use.
    return m_db.run(QStringLiteral("DELETE FROM contact_name_key WHERE name_key IS NULL AND contact_id NOT IN "
                                   "(SELECT id FROM contact);"))
        && transaction.commit();
}

QList<MergeCandidate> MergeQueries::suggestedMerges(int limit)
{
    if (limit <= 0)
        return {};
    // A key that cannot be brought up to date leaves its contact out of the name pass only.
    refreshNameKeys();
    const QString workspace = m_db.activeWorkspaceId(true);
    PairCollector pairs(m_db, workspace, limit);
    for (const QString& column : { emailSignal, phoneSignal }) {
        if (pairs.full())
            return pairs.candidates();
        m_db.each(sharedIdentitySql(column, QString()), { workspace }, [&](const Statement& row) {
            pairs.consider(row.text(0), row.text(1), column);
            return !pairs.full();
        });
    }

    if (pairs.full())
        return pairs.candidates();
    // Contacts of one name in key order, walked along the key index (the join order is fixed so that no sort runs
    // first); each pairs with the earlier contacts of its key as it comes, so the read stops as soon as the list is
    // full, however many contacts share a name.
    QString groupKey;
    QStringList group;
    m_db.each(QStringLiteral("SELECT k.name_key, k.contact_id FROM contact_name_key k CROSS JOIN contact ct ON "
                             "ct.id=k.contact_id\n"
                             "WHERE k.name_key>'' AND ct.workspace_id=? AND ct.deleted_at IS NULL\n"
                             "  AND EXISTS(SELECT 1 FROM unified_conversation c WHERE c.contact_id=ct.id AND "
                             "c.deleted_at IS NULL)\n"
                             "ORDER BY k.name_key, k.contact_id;"),
              { workspace }, [&](const Statement& row) {
                  const QString key = row.text(0);
                  const QString id = row.text(1);
                  if (key != groupKey) {
                      groupKey = key;
                      group.clear();
                  }
                  for (const QString& earlier : std::as_const(group))
                      pairs.consider(earlier, id, nameSignal);
                  group.append(id);
                  return !pairs.full();
              });
    return pairs.candidates();
}

QList<MergeCandidate> MergeQueries::suggestedMergesFor(const QString& contactId, int limit)
{
    if (limit <= 0)
        return {};
    refreshNameKeys();
    const QString workspace = m_db.activeWorkspaceId(true);
    PairCollector pairs(m_db, workspace, limit);
    const QString primary = pairs.effective(contactId);
    if (!pairs.hasConversations(primary))
        return {};

    // The contacts that stand for `primary`: itself and those merged into it, down every chain of active merges.
    QStringList members { primary };
    for (qsizetype next = 0; next < members.size(); ++next) {
        const QStringList merged = m_db.select(QStringLiteral("SELECT merged_contact_id FROM contact_merge WHERE "
                                                              "primary_contact_id=? AND undone_at IS NULL;"),
                                               { members.at(next) }, [](const Statement& row) { return row.text(0); });
        for (const QString& id : merged) {
            if (!members.contains(id) && pairs.effective(id) == primary)
                members.append(id);
        }
    }

    for (const QString& column : { emailSignal, phoneSignal }) {
        for (const QString& side : { QStringLiteral(" AND a.contact_id=?"), QStringLiteral(" AND b.contact_id=?") }) {
            for (const QString& member : std::as_const(members)) {
                m_db.each(sharedIdentitySql(column, side), { workspace, member }, [&](const Statement& row) {
                    pairs.consider(row.text(0), row.text(1), column);
                    return !pairs.full();
                });
            }
        }
    }

    // Members with conversations of their own and a name that groups: the other contacts of that name, a page at a
    // time until the list is full.
    for (const QString& member : std::as_const(members)) {
        if (pairs.full() || !pairs.hasConversations(member))
            continue;
        const QString key = nameKey(m_db.scalar(QStringLiteral("SELECT COALESCE(display_name,'') FROM contact "
                                                               "WHERE id=?;"),
                                                { member })
                                        .value_or(QString()));
        if (key.isEmpty())
            continue;
        QString after;
        for (;;) {
            const QStringList page = m_db.select(sameNameSql, { key, after, workspace, sameNamePage },
                                                 [](const Statement& row) { return row.text(0); });
            for (const QString& other : page) {
                if (other != member)
                    pairs.consider(member, other, nameSignal);
            }
            if (page.size() < sameNamePage || pairs.full())
                break;
            after = page.last();
        }
    }
    return pairs.candidates();
}

QList<MergeRecord> MergeQueries::activeMerges(const QString& primary)
{
    return m_db.select(QStringLiteral("SELECT id, merged_contact_id, signal, created_at FROM contact_merge WHERE "
                                      "primary_contact_id=? AND undone_at IS NULL ORDER BY created_at DESC;"),
                       { primary }, [&](const Statement& row) {
                           return MergeRecord { row.text(0), primary, row.text(1), row.text(2), row.int64(3) };
                       });
}

Result<QString> MergeQueries::mergeContacts(const QString& primary, const QString& merged, const QString& signal)
{
    const QString action = QStringLiteral("Merging the contacts");
    if (primary == merged)
        return Failure { action + QStringLiteral(" failed: a contact cannot be merged into itself") };
    // Resolved before the transaction: a repair of the workspace writes on its own.
    const QString workspace = m_db.activeWorkspaceId(true);
    // The moves and the row that can undo them are one unit: a failure anywhere leaves every conversation where
    // it was, so a merge never loses its undo information.
    LocalDB::Transaction transaction(m_db);
    if (!transaction.isActive())
        return m_db.failure(action);
    const LocalDB::ReadCheck readCheck(m_db);
    const QStringList conversationIds
        = m_db.select(QStringLiteral("SELECT id FROM unified_conversation WHERE contact_id=? AND deleted_at IS NULL;"),
                      { merged }, [](const Statement& row) { return row.text(0); });
    if (readCheck.failed())
        return m_db.failure(action);
    if (conversationIds.isEmpty())
        return Failure { action + QStringLiteral(" failed: the contact has no conversations to move") };
    for (const QString& conversationId : conversationIds) {
        if (!m_db.run(QStringLiteral("UPDATE unified_conversation SET contact_id=? WHERE id=?;"),
                      { primary, conversationId }))
            return m_db.failure(action);
    }
    const QString idsJson = LocalDB::jsonString(conversationIds);
    const auto mergeId = m_db.insertWithFreshId(QStringLiteral("mg:"), [&](const QString& id) {
        return m_db.write(QStringLiteral("INSERT INTO contact_merge(id, workspace_id, primary_contact_id, "
                                         "merged_contact_id, signal, conv_ids_json, created_at)\n"
                                         "VALUES(?,?,?,?,?,?,?);"),
                          { id, workspace, primary, merged, signal, idsJson, m_db.nowMs() });
    });
    if (!mergeId || !transaction.commit())
        return m_db.failure(action);
    return *mergeId;
}

Result<void> MergeQueries::unmergeContacts(const QString& mergeId)
{
    const QString action = QStringLiteral("Undoing the merge");
    LocalDB::Transaction transaction(m_db);
    if (!transaction.isActive())
        return m_db.failure(action);
    const LocalDB::ReadCheck readCheck(m_db);
    const auto merge = m_db.selectOne(
        QStringLiteral("SELECT conv_ids_json, merged_contact_id FROM contact_merge "
                       "WHERE id=? AND undone_at IS NULL;"),
        { mergeId }, [](const Statement& row) { return std::make_pair(row.optionalText(0), row.optionalText(1)); });
    if (readCheck.failed())
        return m_db.failure(action);
    // A merge undone meanwhile (or never made) leaves nothing to undo.
    if (!merge)
        return {};
    const auto& [idsJson, mergedId] = *merge;
    const Failure unreadable { action
                               + QStringLiteral(" failed: its record of the moved conversations is unreadable") };
    if (!idsJson || !mergedId)
        return unreadable;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(idsJson->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return unreadable;
    const QJsonArray array = document.array();
    if (!std::all_of(array.begin(), array.end(), [](const QJsonValue& value) { return value.isString(); }))
        return unreadable;
    for (const QJsonValue& conversationId : array) {
        if (!m_db.run(QStringLiteral("UPDATE unified_conversation SET contact_id=? WHERE id=?;"),
                      { *mergedId, conversationId.toString() }))
            return m_db.failure(action);
    }
    if (!m_db.run(QStringLiteral("UPDATE contact_merge SET undone_at=? WHERE id=?;"), { m_db.nowMs(), mergeId })
        || !transaction.commit())
        return m_db.failure(action);
    return {};
}
