#pragma once

#include <QList>
#include <QString>

// One speech model. There is exactly one, the recogniser's packaged US English model: nothing is downloaded and no
// model file is managed by the application.
struct SpeechModelSpec
{
    QString repository;
    QString revision;
    QString variant;
    QString displayName;
    QString role;
    double approximateSizeGB = 0;
    bool isDefault = false;
    bool isSmoke = false;

    // The same for every model, whatever its fields hold: lists key the one model by it.
    static inline const QString modelId = QStringLiteral("pocketsphinx:en-us");
    QString id() const { return modelId; }

    // The built-in model, and the list of models offered (that one alone).
    static SpeechModelSpec builtIn();
    static QList<SpeechModelSpec> installable();

    // The model text stored with a transcript: repository ":" variant "@" the first 10 characters of the revision.
    QString transcriptLabel() const;

    bool operator==(const SpeechModelSpec&) const = default;
};

// The text of one transcription, never empty, and the model it was asked to use.
struct SpeechTranscriptResult
{
    QString text;
    SpeechModelSpec model;

    bool operator==(const SpeechTranscriptResult&) const = default;
};
