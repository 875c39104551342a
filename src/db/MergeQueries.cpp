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
#include <tuple>

namespace {
// The letters of a lower-cased name (Unicode letters only), the key that groups contacts of one name.
QString nameKey(const QString& lowerName)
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
} // namespace

QList<MergeCandidate> MergeQueries::suggestedMerges(int limit)
{
    // Contacts in scan order, so the name pass visits them in a repeatable order.
    QList<std::pair<QString, QString>> contacts;
    QHash<QString, QString> names;
    QSet<QString> withConversations;
    const QString workspace = m_db.activeWorkspaceId(true);
    const auto scanned
        = m_db.select(QStringLiteral("SELECT ct.id, COALESCE(ct.display_name,''),\n"
                                     "  (SELECT COUNT(*) FROM unified_conversation c WHERE c.contact_id=ct.id AND "
                                     "c.deleted_at IS NULL)\n"
                                     "FROM contact ct WHERE ct.workspace_id=? AND ct.deleted_at IS NULL;"),
                      { workspace }, [](const Statement& row) {
                          return std::make_tuple(row.text(0), WAName::pretty(row.text(1)), row.int32(2));
                      });
    for (const auto& [id, name, conversations] : scanned) {
        contacts.append({ id, name });
        names.insert(id, name);
        if (conversations > 0)
            withConversations.insert(id);
    }

    QList<MergeCandidate> candidates;
    QSet<QString> seenPairs;
    // Resolving a contact follows up to ten merge links; one call asks for the same contacts many times.
    QHash<QString, QString> effective;
    const auto resolve = [&](const QString& id) {
        auto found = effective.constFind(id);
        if (found == effective.constEnd())
            found = effective.insert(id, ContactQueries(m_db).effectiveContactId(id));
        return *found;
    };
    const auto consider = [&](const QString& x, const QString& y, const QString& signal) {
        const QString ex = resolve(x);
        const QString ey = resolve(y);
        if (ex == ey || !withConversations.contains(ex) || !withConversations.contains(ey))
            return;
        const QString& a = std::min(ex, ey);
        const QString& b = std::max(ex, ey);
        const QString pairKey = a + QLatin1Char('|') + b;
        if (seenPairs.contains(pairKey))
            return;
        seenPairs.insert(pairKey);
        candidates.append(MergeCandidate { a, names.value(a), b, names.value(b), signal });
    };

    // The column names are constants of this file, never outside input.
    for (const QString& column : { QStringLiteral("email"), QStringLiteral("phone") }) {
        const QString sql = QStringLiteral("SELECT a.contact_id, b.contact_id FROM contact_identity a JOIN "
                                           "contact_identity b\n  ON a.")
            + column + QStringLiteral("=b.") + column
            + QStringLiteral(" AND a.contact_id<b.contact_id\nWHERE a.workspace_id=? AND a.") + column
            + QStringLiteral(" IS NOT NULL AND a.") + column
            + QStringLiteral("!='' AND a.deleted_at IS NULL AND b.deleted_at IS NULL;");
        const auto pairs = m_db.select(sql, { m_db.activeWorkspaceId(true) }, [](const Statement& row) {
            return std::pair<QString, QString>(row.text(0), row.text(1));
        });
        for (const auto& [x, y] : pairs)
            consider(x, y, column);
    }

    QList<QString> groupOrder;
    QHash<QString, QStringList> groups;
    for (const auto& [id, name] : contacts) {
        if (!withConversations.contains(id))
            continue;
        const QString lowerName = name.toLower();
        const QString key = nameKey(lowerName);
        if (key.size() < 2 || isPlaceholderName(lowerName))
            continue;
        auto group = groups.find(key);
        if (group == groups.end()) {
            group = groups.insert(key, {});
            groupOrder.append(key);
        }
        group->append(id);
    }
    for (const QString& key : groupOrder) {
        const QStringList& ids = groups.value(key);
        for (qsizetype i = 0; i < ids.size(); ++i) {
            for (qsizetype j = i + 1; j < ids.size(); ++j)
                consider(ids.at(i), ids.at(j), QStringLiteral("name"));
        }
    }

    return candidates.mid(0, std::max(limit, 0));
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
