#pragma once

#include "speech/SpeechModelSpec.h"

#include <QString>

#include <variant>

// The error of the speech layer: one case, and the text a user reads for it.
struct SpeechTranscriberError
{
    enum class Kind {
        // The readiness gate refused local work; `detail` is the stop condition's raw value, the message its sentence.
        Stopped,
        // Raised by nothing in the speech layer; callers match it to show a missing-model state.
        MissingModel,
        Unavailable,
        MissingPermission,
        EmptyTranscript,
        Cancelled,
    };

    Kind kind = Kind::Unavailable;
    QString message;
    QString detail;
    SpeechModelSpec model;

    static SpeechTranscriberError stopped(const QString& condition, const QString& sentence);
    static SpeechTranscriberError missingModel(const SpeechModelSpec& model);
    static SpeechTranscriberError unavailable(const QString& message);
    static SpeechTranscriberError missingPermission();
    static SpeechTranscriberError emptyTranscript();
    static SpeechTranscriberError cancelled();

    // The fixed texts of the unavailable cases.
    static inline const QString missingFileText = QStringLiteral("Transcription unavailable: audio file is missing.");
    static inline const QString unavailableHereText = QStringLiteral("Transcription unavailable on this computer.");
    static inline const QString languageUnavailableText
        = QStringLiteral("Transcription unavailable for the current speech language.");

    bool operator==(const SpeechTranscriberError&) const = default;
};

// What one transcription ends with: its result or its error.
using SpeechOutcome = std::variant<SpeechTranscriptResult, SpeechTranscriberError>;
