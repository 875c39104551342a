#pragma once

#include "base/Result.h"
#include "db/IngestQueries.h"
#include "engines/IngestJob.h"

#include <QHash>
#include <QString>

#include <optional>
#include <utility>

class LocalDB;

// The writes of one burst of engine events inside a transaction that the caller opened: conversations, contacts
// and messages upserted, unread counts raised, names, pictures, reactions, statuses, media and draft outcomes
// stored, and what the GUI thread must do once the transaction has committed gathered on the side. Nothing here
// touches the GUI, so a burst that could not commit is simply applied again. On the thread of its connection.
class IngestBurst final
{
public:
    // `writes` keeps its statements prepared over `db` from one burst to the next.
    IngestBurst(LocalDB& db, IngestQueries& writes, const IngestJob& job);

    // Applies every event. A write that fails for good fails alone, as it would without the transaction; none
    // when a statement failed for a cause that may pass (a busy or full file, an I/O error) or the transaction
    // ended under it: the caller then rolls back and applies the burst again later.
    std::optional<IngestOutcome> apply();
    // Writes that failed for good; each was logged with its statement.
    int failedWrites() const { return m_failedWrites; }

    // The file of an address-book picture for a chat: "<data>/media/<account>/avatars/<jid's letters, digits, _ and
    // ->-ab.jpg"; nothing when the account slug could leave the media folder.
    static std::optional<QString> addressBookPhotoPath(const QString& jid, const QString& account);

private:
    template<class T> bool counted(const Result<T>& result)
    {
        if (!result.ok())
            ++m_failedWrites;
        return result.ok();
    }

    void ingestMessage(const MessageEvent& event);
    void ingestPhone(const PhoneEvent& event);
    void ingestMedia(const MediaEvent& event);
    void ingestSendAck(const SendAckEvent& event);
    bool isMuted(const QString& contactId);
    // The path resolved when it lies inside the data folder; otherwise one log line and none.
    std::optional<QString> acceptedPath(const QString& path, const char* what) const;
    std::optional<QString> writeAddressBookPhoto(const QString& jid, const QByteArray& data) const;
    QString contactIdFor(const QString& handle) const;

    LocalDB& m_db;
    const IngestJob& m_job;
    IngestQueries& m_writes;
    IngestOutcome m_outcome;
    QString m_workspaceId;
    // Channel and handle -> the title they were last resolved with in this burst and the contact that gave.
    // Resolving them again with the same title changes nothing, until a name event of the burst renames a contact.
    QHash<QString, std::pair<std::optional<QString>, QString>> m_resolvedContacts;
    // Conversation id -> the contact it was linked to in this burst.
    QHash<QString, QString> m_linkedConversations;
    // Nothing in a burst mutes or unmutes a contact.
    QHash<QString, bool> m_muted;
    int m_failedWrites = 0;
};
