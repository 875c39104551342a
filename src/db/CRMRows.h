#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// Row records of the contact CRM: merges, identities and profile, notes, deals, tasks, activity and memory.

// A suggested pair of contacts that are likely one person; `aId` < `bId` in text order.
struct MergeCandidate
{
    QString aId;
    QString aName;
    QString bId;
    QString bName;
    QString signal; // "email", "phone" or "name"

    // The pair, independent of the signal.
    QString id() const { return aId + QLatin1Char('|') + bId; }

    bool operator==(const MergeCandidate&) const = default;
};

// One active merge of a contact into a primary.
struct MergeRecord
{
    QString id;
    QString primaryId;
    QString mergedId;
    QString signal;
    qint64 createdAt = 0;

    bool operator==(const MergeRecord&) const = default;
};

// One channel handle of a contact, with the match signals stored for it.
struct IdentityEntry
{
    QString channel;
    QString handle;
    std::optional<QString> email;
    std::optional<QString> phone;

    bool operator==(const IdentityEntry&) const = default;
};

// A contact's profile, each list without blanks and without values that differ only in letter case.
struct ContactInfoRow
{
    QStringList emails;
    QStringList phones;
    QStringList platforms;
    QStringList handles;
    QStringList companies;

    bool operator==(const ContactInfoRow&) const = default;
};

struct NoteRow
{
    QString id;
    QString body;
    qint64 ts = 0;

    bool operator==(const NoteRow&) const = default;
};

// One deal of a contact; stage and value are free text.
struct CRMDealRow
{
    QString id;
    QString name;
    QString stage;
    QString value;
    QString company;
    qint64 updatedAt = 0;

    bool operator==(const CRMDealRow&) const = default;
};

struct CRMTaskRow
{
    QString id;
    QString title;
    QString due;
    QString priority;
    QString status;
    qint64 updatedAt = 0;

    bool operator==(const CRMTaskRow&) const = default;
};

// A deal as the pipeline lists show it. The id is made afresh on every read and only tells the items of one loaded
// list apart; it is never stored.
struct DealItem
{
    QUuid id;
    QString name;
    QString company;
    QString stage;
    QString value;
    QString close;
};

// One event of a contact's activity feed: a message, a note or a call recording.
struct ContactActivityRow
{
    QString id;
    QString kind; // "Message", "Note" or "Call"
    QString title;
    QString detail;
    qint64 ts = 0;

    bool operator==(const ContactActivityRow&) const = default;
};

// One curated memory text of a scope ("business", "owner" or "contact:" + contact id).
struct MemoryEntry
{
    QString id;
    QString body;

    bool operator==(const MemoryEntry&) const = default;
};
