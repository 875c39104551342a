#pragma once

#include "AI/LocalAIAvailability.h"
#include "speech/DictationLocaleChoice.h"
#include "speech/SpeechCancellation.h"
#include "speech/SpeechModelSpec.h"
#include "speech/SpeechTranscriberError.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class SpeechModelStore;
class TranscriptionService;

// What the speech layer is doing, as the settings screen shows it.
struct SpeechModelLoadState
{
    enum class Kind { Downloading, Loading, Transcribing, Loaded, Failed, Idle };

    Kind kind = Kind::Idle;
    // Transcribing: the language's name; loaded: the model's name; failed: the error's text.
    QString text;
    double fraction = 0;

    // The first three kinds are work in progress.
    bool isWorking() const { return kind == Kind::Downloading || kind == Kind::Loading || kind == Kind::Transcribing; }
    bool operator==(const SpeechModelLoadState&) const = default;
};

// The one entry point through which the application transcribes audio: voice messages and composer dictation in the
// thread, the system-wide dictation and the call recorder. Each transcription first asks the readiness gate (fresh
// every time: power, heat and disk change), then hands the file to the transcription service, records the use in the
// model registry and publishes a load state. It also publishes the latest readiness snapshot, the preferred model and
// the dictation languages for the settings screen. Several transcriptions may run at once; the load state shows the
// latest start or end. GUI thread only.
class SpeechModelManager final : public QObject
{
    Q_OBJECT

public:
    using Gate = std::function<LocalAIAvailabilitySnapshot()>;
    using Done = std::function<void(const SpeechOutcome& outcome)>;
    using Progress = std::function<void(double fraction)>;

    // The gate of this machine: a fresh snapshot with the default model installed.
    static Gate machineGate();

    SpeechModelManager(SpeechModelStore& store, TranscriptionService& service, Gate gate = machineGate(),
                       QObject* parent = nullptr);

    SpeechModelLoadState loadState() const { return m_loadState; }
    const LocalAIAvailabilitySnapshot& availability() const { return m_availability; }
    const SpeechModelSpec& preferredModel() const { return m_preferredModel; }
    // Empty until the first refresh, which construction runs.
    const QList<DictationLocaleChoice>& dictationLocales() const { return m_dictationLocales; }
    SpeechModelStore& store() const { return m_store; }
    TranscriptionService& service() const { return m_service; }

    // Transcribes the file in the language (none: the desktop's) with the model (none: the preferred one). `done`
    // runs once, later, on the GUI thread, while `context` exists: the result, or the gate's refusal (`stopped`, the
    // load state left as it was), or the service's error. `progress` follows the decoding of long files;
    // `cancellation` ends the work early with the cancelled error.
    void transcribe(const QString& audioPath, const std::optional<QLocale>& locale,
                    const std::optional<SpeechModelSpec>& model, QObject* context, Done done, Progress progress = {},
                    SpeechCancellation cancellation = {});

    // Reloads the dictation languages.
    void refreshDictationLocales();
    // Reads the registry's preferred model and the readiness snapshot afresh (the Settings screen on appearing).
    void refreshReadiness();

    // "System (<desktop language>)" for none, else the language's own name.
    static QString localeDisplayName(const std::optional<QLocale>& locale);

signals:
    void loadStateChanged();
    void availabilityChanged();
    void preferredModelChanged();
    void dictationLocalesChanged();

private:
    std::optional<LocalAIStopCondition> stopConditionForSpeechWork();
    void setLoadState(SpeechModelLoadState state);
    void setAvailability(const LocalAIAvailabilitySnapshot& snapshot);
    void setPreferredModel(const SpeechModelSpec& model);

    SpeechModelStore& m_store;
    TranscriptionService& m_service;
    Gate m_gate;
    SpeechModelLoadState m_loadState;
    LocalAIAvailabilitySnapshot m_availability;
    SpeechModelSpec m_preferredModel;
    QList<DictationLocaleChoice> m_dictationLocales;
};
