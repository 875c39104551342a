#pragma once

#include "base/Result.h"
#include "db/ProposalRows.h"

#include <QList>
#include <QString>

#include <optional>

class LocalDB;

// The CRM updates proposed from a call (a note and a follow-up task), their review, and the contact matching behind
// them, over the application's connection. Built where used; holds nothing but the connection.
class ProposalQueries final
{
public:
    explicit ProposalQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // Creates the call's note and follow-up task proposals, or refreshes those still pending.
    Result<void> createCRMProposalsForCall(const QString& callId, const QString& title, const QString& summary,
                                           const QString& transcript);
    // Newest first; every status when `status` is empty.
    QList<CRMUpdateProposalRow> fetchCRMUpdateProposals(const QString& status, int limit);
    std::optional<CRMUpdateProposalRow> crmProposal(const QString& id);
    // The reviews of a proposal tell "nothing to do" (false) from a statement that failed (a failure, after which
    // nothing of theirs is written and a press around them rolls back).
    // Links a pending proposal (and, when it came from a call, the recording and every pending proposal of that
    // call) to a live contact; true when the link was written, false for a blank or unknown contact or a proposal
    // that is unknown or no longer pending.
    Result<bool> linkCRMUpdateProposal(const QString& id, const QString& contactId);
    // Writes the note or task of a pending proposal and marks it applied, both or neither; true when applied. False
    // for a proposal that is unknown or no longer pending, or one that cannot be applied as it stands (no contact,
    // an empty note, an unknown kind), which stays pending with the reason in its error.
    Result<bool> applyCRMUpdateProposal(const QString& id);
    // Marks the proposal rejected whatever its status, an applied one included (its note or task stays); true
    // when a proposal of that id was written.
    Result<bool> rejectCRMUpdateProposal(const QString& id);
    QList<ContactLinkRow> searchContactLinks(const QString& query, int limit);
    bool contactExists(const QString& id);
    // Scores the workspace's named contacts by the share of their name's words found in title + text.
    ContactMatch bestContactMatch(const QString& title, const QString& text);
    static QString callNoteBody(const QString& title, const QString& summary, const QString& transcript);
    static QString followUpTitle(const QString& summary, const QString& fallback);

private:
    LocalDB& m_db;
};
