#include "speech/SpeechTranscriberError.h"

SpeechTranscriberError SpeechTranscriberError::stopped(const QString& condition, const QString& sentence)
{
    return { Kind::Stopped, sentence, condition, {} };
}

SpeechTranscriberError SpeechTranscriberError::missingModel(const SpeechModelSpec& model)
{
    return { Kind::MissingModel, QStringLiteral("Transcription unavailable."), {}, model };
}

SpeechTranscriberError SpeechTranscriberError::unavailable(const QString& message)
{
    return { Kind::Unavailable, message, {}, {} };
}

SpeechTranscriberError SpeechTranscriberError::missingPermission()
{
    return { Kind::MissingPermission,
             QStringLiteral("Speech recognition permission is required. Open system settings > Privacy & Security > "
                            "Speech Recognition and allow Pavonet."),
             {},
             {} };
}

SpeechTranscriberError SpeechTranscriberError::emptyTranscript()
{
    return { Kind::EmptyTranscript, QStringLiteral("No speech was detected in that audio."), {}, {} };
}

SpeechTranscriberError SpeechTranscriberError::cancelled()
{
    return { Kind::Cancelled, QStringLiteral("The transcription was cancelled."), {}, {} };
}
