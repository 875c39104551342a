#pragma once

#include "speech/DictationLocaleChoice.h"
#include "speech/SpeechCancellation.h"
#include "speech/SpeechTranscriberError.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SpeechRecognizer;

// The one component that hands audio files to the speech recogniser: it checks the file, chooses the language, runs
// the recogniser on a worker thread and turns its answer into a result or a speech error. It also lists the dictation
// languages with their install state. Languages need no download here: a language is installed exactly when the
// recogniser has its model, so preparing one does nothing. GUI thread only. The recogniser is shared with the
// transcriptions still running, which a destroyed service cancels and leaves to end on their own.
class TranscriptionService final : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const SpeechOutcome& outcome)>;
    using Progress = std::function<void(double fraction)>;

    explicit TranscriptionService(std::shared_ptr<SpeechRecognizer> recognizer, QObject* parent = nullptr);
    ~TranscriptionService() override;

    // Ends every transcription still running with the cancelled error (the application quits).
    void cancelAll();

    // Transcribes the file in the language (none: the desktop's language when a model has it, else US English).
    // `done` runs once, later, on the GUI thread, and only while `context` exists; `progress` runs as the decoding
    // advances. A missing file fails before anything else; a language without a model fails at once; a cancelled
    // transcription ends with the cancelled error.
    void transcribe(const QString& audioPath, const SpeechModelSpec& model, const std::optional<QLocale>& locale,
                    QObject* context, Done done, Progress progress = {}, SpeechCancellation cancellation = {});

    // The system entry, then every language with a model, sorted by name (case-insensitive, ties by identifier).
    QList<DictationLocaleChoice> availableDictationLocales() const;
    bool isDictationLocaleInstalled(const std::optional<QLocale>& locale) const;

    // The model's locale identifier a transcription in that language uses; nothing when there is none.
    std::optional<QString> resolvedLocale(const std::optional<QLocale>& locale) const;

    // A language's own name for itself, else its name in the current language, else its identifier; the system
    // entry's name is "System (" + the current language's name + ")".
    static QString localeName(const QLocale& locale);
    static QString systemName();

private:
    std::shared_ptr<SpeechRecognizer> m_recognizer;
    // The transcriptions that have not ended yet.
    QList<SpeechCancellation> m_running;
};
