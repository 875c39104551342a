#include "db/LocalDB.h"

#include "db/CRMRows.h"
#include "db/WAName.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <array>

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

QList<MergeCandidate> LocalDB::suggestedMerges(int limit)
{
    // Contacts in scan order, so the name pass visits them in a repeatable order.
    QList<std::pair<QString, QString>> contacts;
    QHash<QString, QString> names;
    QSet<QString> withConversations;
    const QString workspace = activeWorkspaceId(true);
    {
        Statement scan(m_db,
                       QStringLiteral("SELECT ct.id, COALESCE(ct.display_name,''),\n"
                                      "  (SELECT COUNT(*) FROM unified_conversation c WHERE c.contact_id=ct.id AND "
                                      "c.deleted_at IS NULL)\n"
                                      "FROM contact ct WHERE ct.workspace_id=? AND ct.deleted_at IS NULL;"));
        scan.bind({ workspace });
        while (scan.next()) {
            const QString id = scan.text(0);
            const QString name = WAName::pretty(scan.text(1));
            contacts.append({ id, name });
            names.insert(id, name);
            if (scan.int32(2) > 0)
                withConversations.insert(id);
        }
    }

    QList<MergeCandidate> candidates;
    QSet<QString> seenPairs;
    // Resolving a contact follows up to ten merge links; one call asks for the same contacts many times.
    QHash<QString, QString> effective;
    const auto resolve = [&](const QString& id) {
        auto found = effective.constFind(id);
        if (found == effective.constEnd())
            found = effective.insert(id, effectiveContactId(id));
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
        const auto pairs = select(sql, { activeWorkspaceId(true) }, [](const Statement& row) {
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

QList<MergeRecord> LocalDB::activeMerges(const QString& primary)
{
    return select(QStringLiteral("SELECT id, merged_contact_id, signal, created_at FROM contact_merge WHERE "
                                 "primary_contact_id=? AND undone_at IS NULL ORDER BY created_at DESC;"),
                  { primary }, [&](const Statement& row) {
                      return MergeRecord { row.text(0), primary, row.text(1), row.text(2), row.int64(3) };
                  });
}

std::optional<QString> LocalDB::mergeContacts(const QString& primary, const QString& merged, const QString& signal)
{
    if (primary == merged)
        return std::nullopt;
    // Resolved before the transaction: a repair of the workspace writes on its own.
    const QString workspace = activeWorkspaceId(true);
    // The moves and the row that can undo them are one unit: a failure anywhere leaves every conversation where
    // it was, so a merge never loses its undo information.
    Transaction transaction(*this);
    if (!transaction.isActive())
        return std::nullopt;
    const QStringList conversationIds
        = select(QStringLiteral("SELECT id FROM unified_conversation WHERE contact_id=? AND deleted_at IS NULL;"),
                 { merged }, [](const Statement& row) { return row.text(0); });
    if (conversationIds.isEmpty())
        return std::nullopt;
    for (const QString& conversationId : conversationIds) {
        if (!run(QStringLiteral("UPDATE unified_conversation SET contact_id=? WHERE id=?;"),
                 { primary, conversationId }))
            return std::nullopt;
    }
    const QString idsJson = jsonString(conversationIds);
    const auto mergeId = insertWithFreshId(QStringLiteral("mg:"), [&](const QString& id) {
        return write(QStringLiteral("INSERT INTO contact_merge(id, workspace_id, primary_contact_id, "
                                    "merged_contact_id, signal, conv_ids_json, created_at)\n"
                                    "VALUES(?,?,?,?,?,?,?);"),
                     { id, workspace, primary, merged, signal, idsJson, nowMs() });
    });
    if (!mergeId || !transaction.commit())
        return std::nullopt;
    return mergeId;
}

void LocalDB::unmergeContacts(const QString& mergeId)
{
    Transaction transaction(*this);
    if (!transaction.isActive())
        return;
    const std::optional<QString> idsJson = scalar(
        QStringLiteral("SELECT conv_ids_json FROM contact_merge WHERE id=? AND undone_at IS NULL;"), { mergeId });
    if (!idsJson)
        return;
    const std::optional<QString> mergedId
        = scalar(QStringLiteral("SELECT merged_contact_id FROM contact_merge WHERE id=?;"), { mergeId });
    if (!mergedId)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(idsJson->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return;
    const QJsonArray array = document.array();
    if (!std::all_of(array.begin(), array.end(), [](const QJsonValue& value) { return value.isString(); }))
        return;
    for (const QJsonValue& conversationId : array) {
        if (!run(QStringLiteral("UPDATE unified_conversation SET contact_id=? WHERE id=?;"),
                 { *mergedId, conversationId.toString() }))
            return;
    }
    if (!run(QStringLiteral("UPDATE contact_merge SET undone_at=? WHERE id=?;"), { nowMs(), mergeId }))
        return;
    transaction.commit();
}
