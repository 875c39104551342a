#pragma once

#include "base/Result.h"
#include "db/CRMRows.h"

#include <QList>
#include <QString>

#include <optional>

class LocalDB;
class QJsonObject;

// The small CRM on every contact over the application's connection: notes, deals and tasks with the queue of their
// changes for the web workspace, the contact's identities and details, its activity and the curated memory. Built
// where used; holds nothing but the connection.
class CRMQueries final
{
public:
    explicit CRMQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // ---- Notes, deals and tasks -----------------------------------------------------------------------------------

    // Queues one pending CRM change for the web workspace; a second change with the same key while the first is
    // pending replaces its payload.
    Result<void> recordCRMMutation(const QString& entityType, const QString& entityId, const QString& action,
                                   const QString& origin, const QJsonObject& payload);
    // The note and its queued change, both or neither.
    Result<void> addNote(const QString& contactId, const QString& body);
    // A task without contact (from a call), with its queued change.
    Result<void> insertCRMTask(const QString& title, const QString& due, const QString& priority,
                               const QString& status);
    // The newest `limit` live notes of the contact in the file, newest first: read at every selection of a contact,
    // so its cost must not grow with a contact's history.
    static constexpr int noteLimit = 100;
    QList<NoteRow> fetchNotes(const QString& contactId, int limit = noteLimit);
    // The contact's deals in the active workspace, most recently updated first.
    QList<CRMDealRow> fetchContactDeals(const QString& contactId, int limit);
    // True when the deal was stored (and its change queued), false for a blank name.
    Result<bool> insertCRMDeal(const QString& contactId, const QString& name, const QString& stage,
                               const QString& value);
    // The contact's tasks in the active workspace, most recently updated first; finished ones only with `includeDone`.
    QList<CRMTaskRow> fetchContactTasks(const QString& contactId, bool includeDone, int limit);
    // A task of a contact, "To do": true when stored (and queued), false for a blank title.
    Result<bool> insertCRMTask(const QString& contactId, const QString& title);
    // Marks a live task "Done": true (and queued) when such a task changed, false when there is none.
    Result<bool> completeCRMTask(const QString& id);
    // Every live deal of the active workspace, most recently updated first.
    QList<DealItem> fetchCRMDeals();

    // ---- Contact profile and identities ---------------------------------------------------------------------------

    // The identities of the contact's effective contact, then those of the contacts merged directly into it.
    QList<IdentityEntry> identitiesFor(const QString& contactId);
    ContactInfoRow fetchContactInfo(const QString& contactId);

    // ---- Contact activity and memory ------------------------------------------------------------------------------

    // The contact's messages, notes and call recordings of every workspace, newest first, at most `limit` in all.
    QList<ContactActivityRow> fetchContactActivity(const QString& contactId, int limit);
    // The curated memory of one scope, oldest first; empty when the table is missing.
    QList<MemoryEntry> fetchMemoryEntries(const QString& scope);
    // The business, owner and (when given) contact memory as one prompt block read in one snapshot of the file;
    // empty text when there is none. A non-empty block begins with two line breaks.
    QString memorySnapshot(const std::optional<QString>& contactId);
    // Deletes one entry of the curated memory; fails when the memory table is missing.
    Result<void> forgetMemoryEntry(const QString& id);

private:
    LocalDB& m_db;
};
