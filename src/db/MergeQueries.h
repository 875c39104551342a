#pragma once

#include "base/Result.h"
#include "db/CRMRows.h"

#include <QList>
#include <QString>

class LocalDB;

// Merges of contacts that are one person, over the application's connection: the suggested pairs, the active
// merges, and the merge and its undo. Built where used; holds nothing but the connection.
class MergeQueries final
{
public:
    explicit MergeQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // Pairs of contacts with conversations that share an e-mail, a phone or a name; at most `limit`, e-mail pairs
    // first, then phone, then name. Stops reading once it has `limit`.
    QList<MergeCandidate> suggestedMerges(int limit);
    // The pairs of that list that hold the contact's effective contact, found through its own identities and name:
    // at most `limit`, e-mail pairs first, then phone, then name. Keyed reads, bounded by the limit, whatever the
    // size of the address book or the number of contacts of one name.
    QList<MergeCandidate> suggestedMergesFor(const QString& contactId, int limit);
    // The active merges into `primary`, newest first.
    QList<MergeRecord> activeMerges(const QString& primary);
    // Moves the live conversations of `merged` to `primary` and records the merge, all or nothing; gives the merge
    // id. Fails, with nothing changed, when nothing can be merged (the same contact, no live conversation).
    Result<QString> mergeContacts(const QString& primary, const QString& merged, const QString& signal);
    // Moves the conversations of an active merge back and marks it undone; a merge no longer active is left alone.
    Result<void> unmergeContacts(const QString& mergeId);

private:
    // Computes the name keys that the triggers marked pending. False when they could not be written.
    bool refreshNameKeys();

    LocalDB& m_db;
};
