#pragma once

#include "base/Result.h"
#include "db/IngestQueries.h"
#include "engines/IngestJob.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class LocalDB;

// The writes of one burst of engine events inside a transaction that the caller opened: conversations, contacts
// and messages upserted, unread counts raised, names, pictures, reactions, statuses, media and draft outcomes
// stored, and what the GUI thread must do once the transaction has committed gathered on the side. Nothing here
// touches the GUI, so a burst that could not commit is simply applied again. On the thread of its connection.
class IngestBurst final
{
public:
    // What one burst learnt that spares the next one writes: which contact a chat handle resolved to under which
    // title, and which contacts are muted. It holds while only the bursts write the file; the caller forgets it when
    // another connection committed, a burst was rolled back, or it has grown old (a resolve also marks the contact as
    // recently active).
    struct Memory
    {
        // Channel and handle -> the title their contact was last written with.
        QHash<QString, std::optional<QString>> resolvedContacts;
        QHash<QString, bool> muted;
        void forget()
        {
            resolvedContacts.clear();
            muted.clear();
        }
    };

    // `writes` keeps its statements prepared over `db` from one burst to the next.
    IngestBurst(LocalDB& db, IngestQueries& writes, const IngestJob& job, Memory& memory);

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

    // A message waiting for the next flush with what its counting needs.
    struct PendingMessage
    {
        IngestedMessage row;
        bool inbound = false;
        bool historical = false;
        qsizetype conversation = 0; // its place in m_pendingConversations
        QString name;
    };

    void ingestMessage(const MessageEvent& event);
    // Writes the messages and conversations gathered since the last flush: messages in a few statements, then
    // their counted marks, then each conversation once with its new unread messages. False when a statement failed
    // for a cause that may pass.
    bool flush();
    // Runs `write(from, count)` over `total` items in runs of 64, 16, 4 and 1 (each run size one kept statement); a
    // run that fails for good is written again item by item, so only the failing item fails.
    template<class Write> bool inRuns(qsizetype total, Write write);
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
    Memory& m_memory;
    IngestOutcome m_outcome;
    QString m_workspaceId;
    QList<PendingMessage> m_pendingMessages;
    QList<IngestedConversation> m_pendingConversations;
    // Conversation id -> its place in m_pendingConversations.
    QHash<QString, qsizetype> m_conversationPlaces;
    int m_failedWrites = 0;
};
