#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Turns a finished audio file into text on this computer. recognize() blocks for as long as the audio takes to
// decode, so it runs on a worker thread, never on the GUI thread; one object serves several calls at once.
class SpeechRecognizer
{
public:
    virtual ~SpeechRecognizer() = default;

    // The locale identifiers ("en_US") whose models are installed; empty when none is.
    virtual QStringList installedLocales() const = 0;

    // The words spoken in the file, each detected utterance with white-space runs made one blank and trimmed, the
    // utterances joined by single blanks; empty text when nothing was said. A failure says why the file could not be
    // read or the model not loaded. `cancelled` is polled between blocks of audio: once it is set the call returns
    // soon with whatever it has, and the caller discards that. `progress` receives the fraction done (0 to 1), from
    // the calling thread.
    virtual Result<QString> recognize(const QString& audioPath, const QString& locale,
                                      const std::atomic<bool>& cancelled, const std::function<void(double)>& progress)
        = 0;
};
