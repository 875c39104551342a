#pragma once

#include "TestWait.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

// Test audio spoken by espeak-ng into a WAV file (it needs no sound device). The male voice at 140 words a minute is
// the one the US English model hears best; pocketsphinx still mishears some words of synthetic speech, so tests
// assert on the words it reliably gets.
namespace SpokenAudio {

inline bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty();
}

inline bool speak(const QString& text, const QString& wavPath)
{
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 { QStringLiteral("-v"), QStringLiteral("en-us+m1"), QStringLiteral("-s"), QStringLiteral("140"),
                   QStringLiteral("-w"), wavPath, text });
    return espeak.waitForFinished(TestWait::timeoutMs) && espeak.exitCode() == 0;
}

} // namespace SpokenAudio
