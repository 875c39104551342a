#pragma once

#include <QString>

// One CRM change suggested by a recorded call, waiting for the user's decision.
struct CRMUpdateProposalRow
{
    QString id;
    QString callId;
    QString contactId;
    QString dealId;
    QString kind; // "note" or "task"
    QString title;
    QString payloadJson;
    double confidence = 0; // how sure the choice of contact is, 0 to 1
    QString status; // "pending", "applied" or "rejected"
    qint64 createdAt = 0;
    QString error; // why the last apply failed

    // The first non-empty text of the payload's "body", "summary" and "title"; empty when the payload is no object.
    QString bodyPreview() const;

    bool operator==(const CRMUpdateProposalRow&) const = default;
};

// A contact offered when a proposal is linked by hand.
struct ContactLinkRow
{
    QString id;
    QString name; // readable display name, or the id when the name is empty
    QString platforms; // distinct channels of its identities, joined with ","
    QString detail; // per identity its e-mail, else phone, else handle; distinct values joined with ","

    bool operator==(const ContactLinkRow&) const = default;
};

// The contact whose name best matches a text, with its score; no contact when the score stays below the threshold.
struct ContactMatch
{
    QString contactId;
    double confidence = 0;

    bool operator==(const ContactMatch&) const = default;
};
