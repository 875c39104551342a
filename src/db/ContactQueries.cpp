#include "db/ContactQueries.h"

#include "db/ContactUpsert.h"

#include "db/CRMQueries.h"
#include "db/LocalDB.h"
#include "db/WAName.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <limits>

namespace {

// Effective contacts follow merges through at most this many links, so a cycle ends.
constexpr int maxMergeLinks = 10;

qint64 integerOrZero(const std::optional<QString>& value)
{
    bool ok = false;
    const qint64 number = value ? value->toLongLong(&ok) : 0;
    return ok ? number : 0;
}

} // namespace

Result<QString> ContactQueries::ensureContactId(const QString& channel, const QString& handle,
                                                const std::optional<QString>& title)
{
    const ContactUpsert upsert
        = ContactUpsert::make(channel, handle, title, m_db.activeWorkspaceId(true), m_db.nowMs());
    if (!m_db.run(upsert.contact.sql, upsert.contact.values) || !m_db.run(upsert.identity.sql, upsert.identity.values))
        return m_db.failure(QStringLiteral("Storing the contact"));
    return upsert.contactId;
}

QList<ContactRow> ContactQueries::fetchContacts(InboxFilter filter, const std::optional<QString>& account, int limit,
                                                const std::function<bool(const ContactRow&)>& keep,
                                                const std::function<bool(const ContactRow&)>& keepNamed)
{
    if (limit <= 0)
        return {};
    const bool archived = filter == InboxFilter::archived;
    const QString accountId = account.value_or(QString());
    const QString workspace = m_db.activeWorkspaceId(true);
    QList<ContactRow> rows;
    // A page of contacts, newest first, holds those `keepNamed` lets through; it is described whole, then listed as
    // far as `keep` lets them and the limit allows. Without `keep` a page holds no more than the limit wants.
    const auto room = [&](const QList<ContactRow>& page) { return keep || rows.size() + page.size() < limit; };
    const auto named = [&](const ContactRow& row) { return !keepNamed || keepNamed(row); };
    const auto take = [&](QList<ContactRow> page) {
        describe(page, archived, accountId);
        for (ContactRow& row : page) {
            if (rows.size() == limit)
                return;
            if (!keep || keep(row))
                rows << std::move(row);
        }
    };

    if (filter == InboxFilter::all || filter == InboxFilter::today) {
        // The unarchived lists walk the live conversations newest first over a partial index, each with its contact,
        // and take a contact at its first (newest) conversation until a page is found: the cost follows the page,
        // not the table or the address book. A page goes on after the last row of the one before, never counting the
        // rows before it again, so a search that walks every conversation walks each once.
        const QString walkSql
            = QStringLiteral("SELECT c.contact_id, c.last_ts, COALESCE(ct.display_name,''), "
                             "COALESCE(ct.avatar_path,'')\n"
                             "FROM unified_conversation c CROSS JOIN contact ct ON ct.id=c.contact_id\n"
                             "WHERE c.contact_id IS NOT NULL AND ")
            + conversationFilter(false)
            + QStringLiteral(" AND c.last_ts >= ?2 AND ct.workspace_id=?5 AND ct.deleted_at IS NULL\n"
                             "  AND c.last_ts <= ?3 AND (c.last_ts < ?3 OR c.contact_id > ?4)\n"
                             "ORDER BY c.last_ts DESC, c.contact_id LIMIT ?6;");
        const qint64 since
            = filter == InboxFilter::today ? LocalDB::startOfTodayMs() : std::numeric_limits<qint64>::min();
        const int batch = 2 * limit;
        QSet<QString> taken;
        qint64 afterTs = std::numeric_limits<qint64>::max();
        QString afterContact;
        while (rows.size() < limit) {
            const QList<ContactRow> walked = m_db.select(
                walkSql, { accountId, since, afterTs, afterContact, workspace, batch }, [](const Statement& row) {
                    ContactRow contact;
                    contact.id = row.text(0);
                    contact.lastTs = row.int64(1);
                    contact.name = row.text(2);
                    contact.avatarPath = row.text(3);
                    return contact;
                });
            QList<ContactRow> page;
            for (ContactRow contact : walked) {
                if (taken.contains(contact.id))
                    continue;
                taken.insert(contact.id);
                contact.name = WAName::pretty(contact.name);
                if (!named(contact))
                    continue;
                page << contact;
                if (!room(page))
                    break;
            }
            take(page);
            if (walked.size() < batch)
                break;
            afterTs = walked.constLast().lastTs;
            afterContact = walked.constLast().id;
        }
        return rows;
    }

    // Unread and archived contacts are few: their conversations are folded per contact over a covering index,
    // sorted and cut to a page; then the page's contacts live in the workspace are kept; last the rest of each shown
    // row is read for those rows alone. A page goes on after the last contact of the one before, by its time and id,
    // as the unarchived lists do: counted past the rows before it, a page skipped a contact when one before it was
    // read or unarchived meanwhile, and showed one twice when a contact after it got a new message.
    QString groupsSql = QStringLiteral("SELECT c.contact_id, MAX(c.last_ts), SUM(c.unread)\n"
                                       "FROM unified_conversation c\n"
                                       "WHERE c.contact_id IS NOT NULL AND ")
        + conversationFilter(archived)
        + QStringLiteral("\nGROUP BY c.contact_id\n"
                         "HAVING (MAX(c.last_ts) < ?3 OR (MAX(c.last_ts) = ?3 AND c.contact_id > ?4))");
    if (filter == InboxFilter::needsMe)
        groupsSql += QStringLiteral(" AND SUM(c.unread) > 0");
    groupsSql += QStringLiteral("\nORDER BY MAX(c.last_ts) DESC, c.contact_id LIMIT ?2;");
    const int page = limit + 64;
    QSet<QString> taken;
    qint64 afterTs = std::numeric_limits<qint64>::max();
    QString afterContact;
    while (rows.size() < limit) {
        const QList<ContactRow> groups
            = m_db.select(groupsSql, { accountId, page, afterTs, afterContact }, [](const Statement& row) {
                  ContactRow contact;
                  contact.id = row.text(0);
                  contact.lastTs = row.int64(1);
                  contact.unread = row.int32(2);
                  return contact;
              });
        QStringList ids;
        for (const ContactRow& group : groups)
            ids << group.id;
        // CROSS JOIN keeps the list of ids driving, one primary-key look-up each.
        QHash<QString, std::pair<QString, QString>> live;
        const auto contacts
            = m_db.select(QStringLiteral("SELECT ct.id, COALESCE(ct.display_name,''), COALESCE(ct.avatar_path,'')\n"
                                         "FROM json_each(?) j CROSS JOIN contact ct ON ct.id=j.value\n"
                                         "WHERE ct.workspace_id=? AND ct.deleted_at IS NULL;"),
                          { LocalDB::jsonString(ids), workspace },
                          [](const Statement& row) { return std::make_tuple(row.text(0), row.text(1), row.text(2)); });
        for (const auto& [id, name, avatar] : contacts)
            live.insert(id, { name, avatar });
        QList<ContactRow> shown;
        for (ContactRow group : groups) {
            const auto found = live.constFind(group.id);
            // A contact whose newest conversation of the filter went meanwhile can come round again, older.
            if (found == live.constEnd() || taken.contains(group.id))
                continue;
            taken.insert(group.id);
            group.name = WAName::pretty(found->first);
            group.avatarPath = found->second;
            if (!named(group))
                continue;
            shown << group;
            if (!room(shown))
                break;
        }
        take(shown);
        if (groups.size() < page)
            break;
        afterTs = groups.constLast().lastTs;
        afterContact = groups.constLast().id;
    }
    return rows;
}

std::optional<ContactRow> ContactQueries::fetchContact(const QString& contactId, bool unarchivedOnly)
{
    const auto live
        = m_db.selectOne(QStringLiteral("SELECT COALESCE(display_name,''), COALESCE(avatar_path,'') FROM contact\n"
                                        "WHERE id=? AND workspace_id=? AND deleted_at IS NULL;"),
                         { contactId, m_db.activeWorkspaceId(true) },
                         [](const Statement& row) { return std::make_pair(row.text(0), row.text(1)); });
    if (!live)
        return std::nullopt;
    // Counted as the list counts it: its unarchived conversations, or its archived ones when it has no other.
    for (const bool archived : { false, true }) {
        const std::optional<ContactRow> group
            = m_db.selectOne(QStringLiteral("SELECT MAX(c.last_ts), SUM(c.unread) FROM unified_conversation c\n"
                                            "WHERE c.contact_id=?2 AND ")
                                 + conversationFilter(archived) + QStringLiteral("\nGROUP BY c.contact_id;"),
                             { QString(), contactId }, [&contactId](const Statement& row) {
                                 ContactRow contact;
                                 contact.id = contactId;
                                 contact.lastTs = row.int64(0);
                                 contact.unread = row.int32(1);
                                 return contact;
                             });
        if (!group && unarchivedOnly)
            return std::nullopt;
        if (!group)
            continue;
        QList<ContactRow> rows { *group };
        rows.first().name = WAName::pretty(live->first);
        rows.first().avatarPath = live->second;
        describe(rows, archived, QString());
        return rows.constFirst();
    }
    return std::nullopt;
}

QString ContactQueries::conversationFilter(bool archived)
{
    return QStringLiteral("c.deleted_at IS NULL AND (?1 = '' OR c.account_id = ?1) AND c.archived_at IS ")
        + (archived ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"));
}

void ContactQueries::describe(QList<ContactRow>& rows, bool archived, const QString& accountId)
{
    QStringList shown;
    for (const ContactRow& row : std::as_const(rows))
        shown << row.id;
    const QString shownJson = LocalDB::jsonString(shown);
    struct Detail
    {
        QString account;
        qint64 lastTs = 0;
        int unread = 0;
        bool isGroup = false;
        bool isMuted = false;
        QStringList platforms;
        QString snippet;
    };
    QHash<QString, Detail> details;
    const auto counted = m_db.select(
        QStringLiteral("SELECT c.contact_id, MIN(c.account_id), MAX(c.last_ts), SUM(c.unread),\n"
                       "  MAX(CASE WHEN c.external_id LIKE '%@")
            + WAName::groupServer
            + QStringLiteral("' THEN 1 ELSE 0 END), MAX(c.muted)\n"
                             "FROM json_each(?2) j CROSS JOIN unified_conversation c ON c.contact_id=j.value\n"
                             "WHERE ")
            + conversationFilter(archived) + QStringLiteral("\nGROUP BY c.contact_id;"),
        { accountId, shownJson }, [](const Statement& row) {
            return std::make_tuple(row.text(0), row.text(1), row.int64(2), row.int32(3), row.flag(4), row.flag(5));
        });
    for (const auto& [id, firstAccount, lastTs, unread, isGroup, isMuted] : counted) {
        Detail& detail = details[id];
        detail.account = firstAccount;
        detail.lastTs = lastTs;
        detail.unread = unread;
        detail.isGroup = isGroup;
        detail.isMuted = isMuted;
    }
    const auto described = m_db.select(
        QStringLiteral("SELECT j.value,\n"
                       "  (SELECT group_concat(DISTINCT c2.channel) FROM unified_conversation c2\n"
                       "     WHERE c2.contact_id=j.value AND c2.deleted_at IS NULL),\n"
                       // A row shows one line of the newest message: a long body is cut here, not copied whole.
                       "  COALESCE((SELECT substr(m.body, 1, 300) FROM unified_conversation cc\n"
                       "     JOIN unified_message m ON m.rowid=(SELECT m2.rowid FROM unified_message m2\n"
                       "       WHERE m2.conversation_id=cc.id AND m2.deleted_at IS NULL ORDER BY m2.ts DESC LIMIT 1)\n"
                       "     WHERE cc.contact_id=j.value ORDER BY m.ts DESC LIMIT 1), '')\n"
                       "FROM json_each(?) j;"),
        { shownJson }, [](const Statement& row) { return std::make_tuple(row.text(0), row.text(1), row.text(2)); });
    for (const auto& [id, channels, snippet] : described) {
        Detail& detail = details[id];
        detail.platforms = channels.split(QLatin1Char(','), Qt::SkipEmptyParts);
        detail.snippet = snippet;
    }
    for (ContactRow& row : rows) {
        const Detail detail = details.value(row.id);
        row.account = detail.account;
        row.lastTs = detail.lastTs;
        row.unread = detail.unread;
        row.isGroup = detail.isGroup;
        row.isMuted = detail.isMuted;
        row.platforms = detail.platforms;
        row.snippet = detail.snippet;
    }
}

int ContactQueries::totalUnread()
{
    return totalUnreadIn(m_db.activeWorkspaceId(true));
}

int ContactQueries::totalUnreadIn(const QString& workspaceId)
{
    return int(
        // "unread>0" lets the partial index of the unread conversations answer without reading the table.
        integerOrZero(m_db.scalar(QStringLiteral("SELECT COALESCE(SUM(unread),0) FROM unified_conversation WHERE "
                                                 "workspace_id=? AND deleted_at IS NULL AND archived_at IS NULL AND "
                                                 "unread>0;"),
                                  { workspaceId })));
}

Result<void> ContactQueries::markRead(const QString& contactId)
{
    // Opening a conversation marks it read: that write must not wait for the disk.
    if (!m_db.runUnsynced(QStringLiteral("UPDATE unified_conversation SET unread=0, updated_at=? WHERE contact_id=?;"),
                          { m_db.nowMs(), contactId }))
        return m_db.failure(QStringLiteral("Marking the conversation read"));
    return {};
}

Result<void> ContactQueries::markAllRead()
{
    if (!m_db.run(QStringLiteral(
                      "UPDATE unified_conversation SET unread=0, updated_at=? WHERE workspace_id=? AND deleted_at IS "
                      "NULL AND archived_at IS NULL AND unread>0;"),
                  { m_db.nowMs(), m_db.activeWorkspaceId(true) }))
        return m_db.failure(QStringLiteral("Marking every conversation read"));
    return {};
}

bool ContactQueries::isMuted(const QString& contactId)
{
    return m_db.scalar(QStringLiteral("SELECT MAX(muted) FROM unified_conversation WHERE contact_id=?;"), { contactId })
        == QStringLiteral("1");
}

Result<void> ContactQueries::setMuted(const QString& contactId, bool muted)
{
    if (!m_db.run(QStringLiteral("UPDATE unified_conversation SET muted=?, updated_at=? WHERE contact_id=?;"),
                  { muted ? 1 : 0, m_db.nowMs(), contactId }))
        return m_db.failure(QStringLiteral("Changing the mute of the conversation"));
    return {};
}

Result<void> ContactQueries::archiveContact(const QString& contactId)
{
    const qint64 now = m_db.nowMs();
    if (!m_db.run(QStringLiteral("UPDATE unified_conversation SET archived_at=?, updated_at=? WHERE contact_id=?;"),
                  { now, now, contactId }))
        return m_db.failure(QStringLiteral("Archiving the conversation"));
    return {};
}

Result<void> ContactQueries::unarchiveContact(const QString& contactId)
{
    if (!m_db.run(QStringLiteral("UPDATE unified_conversation SET archived_at=NULL, updated_at=? WHERE contact_id=?;"),
                  { m_db.nowMs(), contactId }))
        return m_db.failure(QStringLiteral("Unarchiving the conversation"));
    return {};
}

Result<QString> ContactQueries::ensureConversation(const QString& channel, const QString& account,
                                                   const QString& externalId, const std::optional<QString>& title)
{
    const QString id = QStringLiteral("wa:") + account + QLatin1Char(':') + externalId;
    const qint64 now = m_db.nowMs();
    const bool stored = m_db.run(
        QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, "
                       "title, last_ts, unread, updated_at)\nVALUES(?,?,?,?,?,?,?,0,?)\n"
                       "ON CONFLICT(id) DO UPDATE SET\n"
                       "  title=COALESCE(excluded.title, unified_conversation.title),\n"
                       "  last_ts=MAX(unified_conversation.last_ts, excluded.last_ts),\n"
                       "  updated_at=excluded.updated_at;"),
        { id, m_db.activeWorkspaceId(true), channel, account, externalId, title, now, now });
    if (!stored)
        return m_db.failure(QStringLiteral("Storing the conversation"));
    const Result<QString> contactId = ensureContactId(channel, externalId, title);
    if (!contactId.ok())
        return Failure { contactId.error() };
    if (!m_db.run(QStringLiteral("UPDATE unified_conversation SET contact_id=? WHERE id=?;"), { *contactId, id }))
        return m_db.failure(QStringLiteral("Linking the conversation to its contact"));
    return id;
}

qint64 ContactQueries::newestConversationTimestamp(const QString& channel)
{
    if (!m_db.tableExists(QStringLiteral("unified_conversation")))
        return 0;
    return integerOrZero(m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(last_ts),0)\nFROM unified_conversation\n"
                                                    "WHERE workspace_id=? AND channel=? AND deleted_at IS NULL;"),
                                     { m_db.activeWorkspaceId(true), channel }));
}

std::optional<QString> ContactQueries::latestConversationId(const QString& contactId)
{
    return m_db.scalar(QStringLiteral("SELECT id FROM unified_conversation WHERE contact_id=? AND deleted_at IS NULL "
                                      "ORDER BY last_ts DESC LIMIT 1;"),
                       { contactId });
}

std::optional<ReplyTarget> ContactQueries::replyTarget(const QString& contactId, const QString& platform)
{
    return m_db.selectOne(
        QStringLiteral("SELECT account_id, external_id FROM unified_conversation\n"
                       "WHERE contact_id=? AND channel=? AND deleted_at IS NULL ORDER BY last_ts DESC "
                       "LIMIT 1;"),
        { contactId, platform }, [](const Statement& row) {
            return ReplyTarget { row.text(0), row.text(1) };
        });
}

QString ContactQueries::effectiveContactId(const QString& contactId)
{
    QString current = contactId;
    for (int link = 0; link < maxMergeLinks; ++link) {
        const std::optional<QString> primary
            = m_db.scalar(QStringLiteral("SELECT primary_contact_id FROM contact_merge WHERE merged_contact_id=? AND "
                                         "undone_at IS NULL LIMIT 1;"),
                          { current });
        if (!primary)
            return current;
        current = *primary;
    }
    return current;
}

QString ContactQueries::displayName(const QString& contactId)
{
    return WAName::pretty(
        m_db.scalar(QStringLiteral("SELECT COALESCE(display_name,'') FROM contact WHERE id=?;"), { contactId })
            .value_or(QString()));
}

Result<void> ContactQueries::setContactName(const QString& contactId, const QString& name, NameSource source)
{
    const QString trimmed = WAName::trimBlanks(name);
    if (trimmed.isEmpty())
        return {};
    const QString sourceName = source == NameSource::ContactName ? QStringLiteral("contactName")
        : source == NameSource::AddressBook                      ? QStringLiteral("addressBook")
                                                                 : QStringLiteral("user");
    const bool stored
        = m_db.run(QStringLiteral("UPDATE contact SET display_name=?, name_source=?, updated_at=? WHERE id=?;"),
                   { trimmed, sourceName, m_db.nowMs(), contactId });
    // Queued whether or not a local row changed: the web workspace keeps contacts of its own.
    const Result<void> queued = CRMQueries(m_db).recordCRMMutation(
        QStringLiteral("contact"), contactId, QStringLiteral("update"), QStringLiteral("local-contact-name"),
        QJsonObject { { QStringLiteral("display_name"), trimmed } });
    if (!stored)
        return m_db.failure(QStringLiteral("Renaming the contact"));
    return queued;
}

Result<void> ContactQueries::setContactAvatar(const QString& contactId, const QString& path)
{
    if (!m_db.run(QStringLiteral("UPDATE contact SET avatar_path=?, updated_at=? WHERE id=?;"),
                  { path, m_db.nowMs(), contactId }))
        return m_db.failure(QStringLiteral("Storing the contact's picture"));
    return {};
}
