#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

// One outbound draft as the approval surfaces and the draft watch list it. Absent values are empty text.
struct PendingDraft
{
    QString id;
    QString conversationId;
    QString channel;
    QString accountId;
    QString externalId;
    QString title;
    QString body;
    QString status;
    QString source;
    QString webAckStatus;
    QString providerMsgId;
    QString error;

    // The status as the screens word it.
    QString statusLabel() const;

    bool operator==(const PendingDraft&) const = default;
};

// An assistant request posted by an engine-side tool, waiting to be claimed.
struct AIRequest
{
    QString id;
    QString instructions;
    QString prompt;

    bool operator==(const AIRequest&) const = default;
};

// What the database keeps of an assistant reply draft: where it came from, not its text.
struct DraftProvenance
{
    QUuid resultId;
    QString intent;
    QString model; // the display name of the model that answered
    QString promptFingerprint;
    QStringList citationIds; // the messages offered to the model, in order
    QStringList warnings;
};
