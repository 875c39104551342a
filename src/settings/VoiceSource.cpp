#include "settings/VoiceSource.h"

QString VoiceSource::itemText(const Language& language)
{
    // Nothing is downloaded on this platform: a language without its model is named as such.
    return language.displayName + (language.isSystemDefault ? QStringLiteral(" default") : QString())
        + QStringLiteral(" · ")
        + (language.isInstalled ? QStringLiteral("● installed") : QStringLiteral("○ not installed"));
}
