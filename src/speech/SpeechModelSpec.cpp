#include "speech/SpeechModelSpec.h"

SpeechModelSpec SpeechModelSpec::builtIn()
{
    return { QStringLiteral("PocketSphinx"),
             QStringLiteral("5prealpha"),
             QStringLiteral("en-us"),
             QStringLiteral("PocketSphinx On-Device Speech"),
             QStringLiteral("System transcription"),
             0,
             true,
             false };
}

QList<SpeechModelSpec> SpeechModelSpec::installable()
{
    return { builtIn() };
}

QString SpeechModelSpec::transcriptLabel() const
{
    return repository + QLatin1Char(':') + variant + QLatin1Char('@') + revision.left(10);
}
