#pragma once

#include "base/Result.h"
#include "db/InboxRows.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class LocalDB;

// The inbox's contacts and conversations over the application's connection: the contact list, unread counts, the
// per-contact mute, archive and read marks, reply targets, names and pictures. Built where used; holds nothing but
// the connection.
class ContactQueries final
{
public:
    explicit ContactQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // Where a contact's name came from. Messages rename only contacts they named themselves.
    enum class NameSource {
        ContactName, // the engine's contact-name event
        AddressBook,
        User,
    };

    // "ct:" + channel + ":" + handle, after upserting that contact and its identity in the active workspace. A new
    // contact is named by the title, or by the handle; a title renames only a contact named by a message before.
    Result<QString> ensureContactId(const QString& channel, const QString& handle, const std::optional<QString>& title);

    // One row per contact of the active workspace with a live conversation that the filter and account (none: every
    // account) count, newest first. With `keep`, only the rows it lets through, looked for past any number of others;
    // `keepNamed` does the same seeing only each row's id, name, avatar and time, before the rest is read, which
    // costs most of the walk.
    QList<ContactRow> fetchContacts(InboxFilter filter, const std::optional<QString>& account, int limit,
                                    const std::function<bool(const ContactRow&)>& keep = {},
                                    const std::function<bool(const ContactRow&)>& keepNamed = {});
    // The row of one live contact of the active workspace as the list would show it, whatever the list holds: over
    // its unarchived conversations, or its archived ones when it has no other. None without a live conversation, or
    // with `unarchivedOnly` without an unarchived one (the All list would not count it).
    std::optional<ContactRow> fetchContact(const QString& contactId, bool unarchivedOnly = false);
    // Unread messages of the live, unarchived conversations of the active workspace (muted ones included).
    int totalUnread();
    // The same for a workspace the caller already knows (a worker's connection does not repair the selection).
    int totalUnreadIn(const QString& workspaceId);
    // Mute, archive and unread act on every conversation of the contact, whatever its workspace or state.
    Result<void> markRead(const QString& contactId);
    Result<void> markAllRead();
    bool isMuted(const QString& contactId);
    Result<void> setMuted(const QString& contactId, bool muted);
    Result<void> archiveContact(const QString& contactId);
    Result<void> unarchiveContact(const QString& contactId);
    // "wa:" + account + ":" + external id, created or raised to the top and linked to the contact of its handle; a
    // failure when any of the three writes fails.
    Result<QString> ensureConversation(const QString& channel, const QString& account, const QString& externalId,
                                       const std::optional<QString>& title);
    // The newest conversation time of a channel in the active workspace; 0 when none.
    qint64 newestConversationTimestamp(const QString& channel);
    // The contact's most recent live conversation on the channel.
    std::optional<ReplyTarget> replyTarget(const QString& contactId, const QString& platform);
    // The id of the contact's most recent live conversation on any channel.
    std::optional<QString> latestConversationId(const QString& contactId);
    // The primary contact at the end of the contact's chain of active merges (at most ten links).
    QString effectiveContactId(const QString& contactId);
    QString displayName(const QString& contactId);
    // Stores a name trimmed of spaces and tabs and queues it for the web workspace; a blank name is ignored. Later
    // messages keep it.
    Result<void> setContactName(const QString& contactId, const QString& name, NameSource source = NameSource::User);
    Result<void> setContactAvatar(const QString& contactId, const QString& path);

private:
    // The conversations a list row counts, with ?1 the account (empty: every account).
    static QString conversationFilter(bool archived);
    // Fills in the account, group and mute marks, channels and newest message of the rows.
    void describe(QList<ContactRow>& rows, bool archived, const QString& accountId);

    LocalDB& m_db;
};
