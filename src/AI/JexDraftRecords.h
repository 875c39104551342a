#pragma once

#include "AI/AIStructuredDraftResponse.h"
#include "AI/LocalAIAvailability.h"
#include "AI/LocalAIMessageCitation.h"
#include "db/CRMRows.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

// One handle of the contact on a channel, with its e-mail and phone when known.
using JexDraftCRMIdentity = IdentityEntry;

// The CRM facts of the open contact that a draft or rewrite prompt is grounded in.
struct JexDraftCRMContext
{
    QString contactId;
    QString name;
    QStringList platforms;
    QList<JexDraftCRMIdentity> identities;
    QList<NoteRow> notes;
};

// What a draft or rewrite request sends, with the messages it cites and a fingerprint of the request.
struct JexDraftPrompt
{
    QString instructions;
    QString prompt;
    QList<LocalAIMessageCitation> citations;
    QString promptFingerprint;

    bool operator==(const JexDraftPrompt&) const = default;
};

// One finished reply draft or rewrite. Never sent by itself: it only fills the composer or an approval.
struct JexDraftResult
{
    QUuid id;
    QString intent;
    QString operationLabel;
    QString draft;
    LocalAIModelSpec model;
    AIDraftResponseMetadata responseMetadata;
    QList<LocalAIMessageCitation> citations;
    QString promptFingerprint;
    QDateTime generatedAt;

    // A copy with a new id and the non-blank warnings appended as given.
    JexDraftResult addingWarnings(const QStringList& warnings) const
    {
        JexDraftResult copy = *this;
        copy.id = QUuid::createUuid();
        for (const QString& warning : warnings) {
            if (!warning.trimmed().isEmpty())
                copy.responseMetadata.warnings << warning;
        }
        return copy;
    }
};

// The record the on-device model fills by guided generation.
struct JexGuidedDraftResult
{
    QString body;
    QString intent;
    QStringList citations;
    QStringList warnings;
    bool sendSideEffect = false;
};

// The composer rewrites, in menu order.
enum class JexDraftRewriteAction { Shorten, Warmer, Grammar, Translate };
