#pragma once

#include <QString>
#include <QStringList>

// Facts about a draft, as the model states them and the validator completes them.
struct AIDraftResponseMetadata
{
    QString intent;
    QString tone;
    QString language;
    double confidence = 0;
    QStringList usedMessageLabels;
    QStringList usedNoteIds;
    QStringList warnings;
    // Whether the answer claims the draft was or should be sent; a valid draft never does.
    bool sendSideEffect = false;

    bool operator==(const AIDraftResponseMetadata&) const = default;
};

// The shape every reply draft and rewrite is turned into: the text plus its metadata.
struct AIStructuredDraftResponse
{
    QString draft;
    AIDraftResponseMetadata metadata;

    bool operator==(const AIStructuredDraftResponse&) const = default;
};
