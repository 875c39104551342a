#pragma once

#include "base/Result.h"
#include "db/CallRows.h"
#include "db/ProposalRows.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AudioCapture;
class LocalDB;
class MicrophonePermission;
class Scheduler;
class SpeechModelManager;
class SystemAudioCapture;

// What the recognizer made of a call's audio.
struct CallTranscript
{
    QString text; // exactly as recognized
    QString model; // the label of the speech model that produced it
};

enum class CallRecorderPhase {
    Idle,
    Recording,
    Transcribing,
    Summarizing,
    Ready,
    Failed, // with failureMessage()
};

// The call recording store. Records the microphone and, when switched on, what the computer plays into a folder of
// its own with a call_recording row; on stop it transcribes one file (the mix of both inputs when both were
// recorded), summarises the transcript through the assistant (segment by segment when long) and proposes CRM
// updates. One recording at a time: a start while another is starting or running does nothing. A call's processing
// carries its own id and title and resets the published fields only while that call is still the active one. What
// becomes of a call (its end, transcript, summary, proposals and status) is written as it comes, kept while another
// program holds the write lock (LocalDB::kept()) and shown as waiting meanwhile. The GUI thread only; nothing throws
// to the caller: state and errors show in the published fields and the row.
class CallRecorder final : public QObject
{
    Q_OBJECT

public:
    using CaptureFactory = std::function<std::unique_ptr<AudioCapture>()>;
    // Mixes finished files into one; `done` gets empty text on success, else why it failed.
    using Mixer = std::function<void(const QStringList& inputs, const QString& output, QObject* context,
                                     std::function<void(const QString& error)> done)>;
    using Transcriber = std::function<void(const QString& audioPath, QObject* context,
                                           std::function<void(Result<CallTranscript>)> done)>;
    using Assistant = std::function<void(const QString& instructions, const QString& prompt, QObject* context,
                                         std::function<void(Result<QString>)> done)>;

    struct Services
    {
        MicrophonePermission* permission = nullptr;
        CaptureFactory microphone;
        CaptureFactory systemAudio;
        Mixer mixer;
        Transcriber transcriber;
        Assistant assistant;
        Scheduler* scheduler = nullptr;
        // Where the folders of the calls go ("<data>/media/calls" by default).
        QString callsFolder;
    };

    static constexpr int recentCallLimit = 8;
    static constexpr int pendingProposalLimit = 20;
    static constexpr int clockIntervalMs = 300;
    static constexpr int chunkingThreshold = 6001;
    static constexpr int segmentSize = 6000;
    static constexpr int failedSegmentExcerpt = 1200;
    static inline const QString systemAudioEnabledKey = QStringLiteral("qorv.calls.systemAudioEnabled");
    static inline const QString summaryModel = QStringLiteral("JexAI");

    // The system's microphone and sound server through ffmpeg, the assistant, and no recognizer yet: a call's
    // transcription then fails with a message until one is set.
    explicit CallRecorder(QObject* parent = nullptr);
    CallRecorder(Services services, QObject* parent = nullptr);
    ~CallRecorder() override;
    // What the sound server plays, in stereo at 48 kHz, as a call's system track records it by default.
    static std::unique_ptr<AudioCapture> systemAudioCapture();

    // The application's connection, not owned; none until start-up hands it over.
    LocalDB* db() const { return m_db; }
    void setDb(LocalDB* db);
    void setTranscriber(Transcriber transcriber);

    CallRecorderPhase phase() const { return m_phase; }
    const QString& failureMessage() const { return m_failureMessage; }
    bool isRecording() const { return m_isRecording; }
    double elapsed() const { return m_elapsed; }
    const std::optional<QString>& activeCallId() const { return m_activeCallId; }
    const std::optional<QString>& activeCalendarEventId() const { return m_activeCalendarEventId; }
    const QString& activeStartMode() const { return m_activeStartMode; }
    const QString& activeCaptureMode() const { return m_activeCaptureMode; }
    const QString& activeTitle() const { return m_activeTitle; }
    const QString& statusText() const { return m_statusText; }
    bool systemAudioEnabled() const { return m_systemAudioEnabled; }
    const QString& systemAudioStatus() const { return m_systemAudioStatus; }

    void start(const QString& title, const CallRecordingContext& context);
    void stop();
    // At quit: ends capture at once and marks the row interrupted; nothing is processed.
    void stopForQuit();
    // Stops and discards the running recording: files deleted, row cancelled.
    void cancelActiveRecording();
    // Counts from the next recording on.
    void setSystemAudioEnabled(bool enabled);

    // Re-reads the most recent recordings and the CRM update proposals still pending; both lists are empty without
    // a database.
    void refresh();
    const QList<CallRecordingRow>& recentCalls() const { return m_recentCalls; }
    const QList<CRMUpdateProposalRow>& pendingProposals() const { return m_pendingProposals; }

    // Transcription through the application's speech entry point (its readiness gate first), in the desktop's
    // language with the preferred model.
    static Transcriber speechTranscriber(SpeechModelManager* models);

    // The folder of a call: <calls folder>/<year>/<month, two digits>/<call id>, by the start's local date.
    QString callDirectory(const QString& callId, qint64 startedAtMs) const;
    // The text the summary is made from: the trimmed transcript, or for a long one the notes of each segment.
    // `done` runs once.
    void summaryInput(const QString& transcript, std::function<void(QString)> done);
    static QString segmentInstructions();
    static QString segmentPrompt(const QString& segment, int index, int count);
    static QString summaryInstructions();
    static QString summaryPrompt(const QString& title, const QString& summaryInput);

signals:
    // Any of the published fields above changed.
    void changed();
    void recentCallsChanged();
    void pendingProposalsChanged();

private:
    struct Active;
    struct Pending;

    void fail(const QString& message);
    void begin(const QString& title, const CallRecordingContext& context);
    void finishBegin(std::shared_ptr<Active> active, std::optional<QString> systemError);
    void microphoneEnded(const std::weak_ptr<Active>& recording, AudioCapture* capture, bool complete);
    void microphoneFailedToStart(std::shared_ptr<Active> active, const QString& reason);
    void maybeProcess(std::shared_ptr<Pending> pending);
    void process(const QString& callId, const QString& title, const QString& audioPath, const QString& captureMode,
                 const QStringList& mixInputs);
    void transcribe(const QString& callId, const QString& title, const QString& audioPath, const QString& captureMode,
                    bool mixed);
    void transcriptStored(const QString& callId, const QString& title, const QString& text, const QString& captureMode,
                          bool mixed, const Result<void>& stored);
    void summarize(const QString& callId, const QString& title, const QString& input, const QString& warning);
    void finishSummary(const QString& callId, const Result<QString>& summary, const Result<void>& stored,
                       const Result<void>& proposals);
    bool showsCall(const QString& callId) const;
    // The writes as one transaction on the application's connection, kept while the database is busy; `then` gets
    // their result. True when they were kept. Nothing happens without a database.
    template<class Writes, class Then> bool keep(const QString& action, Writes&& writes, Then&& then);
    void summarizeSegments(std::shared_ptr<QStringList> segments, std::shared_ptr<QStringList> entries, int index,
                           std::function<void(QString)> done);
    void resetActiveIf(const QString& callId);
    void clearActiveFields();
    void setPhase(CallRecorderPhase phase, const QString& message = QString());
    void updateProcessing(const QString& callId, const QString& status, const QString& error = QString());

    Services m_services;
    LocalDB* m_db = nullptr;
    CallRecorderPhase m_phase = CallRecorderPhase::Idle;
    QString m_failureMessage;
    bool m_isRecording = false;
    bool m_starting = false;
    double m_elapsed = 0;
    std::optional<QString> m_activeCallId;
    std::optional<QString> m_activeCalendarEventId;
    QString m_activeStartMode = QStringLiteral("manual");
    QString m_activeCaptureMode = QStringLiteral("mic_only");
    QString m_activeTitle;
    QString m_statusText = QStringLiteral("Ready for user-started recording.");
    bool m_systemAudioEnabled = false;
    QString m_systemAudioStatus = QStringLiteral("System audio capture is off.");
    QList<CallRecordingRow> m_recentCalls;
    QList<CRMUpdateProposalRow> m_pendingProposals;

    std::shared_ptr<Active> m_active;
    QTimer m_clock;
    QList<std::shared_ptr<Pending>> m_pending;
    std::vector<std::shared_ptr<Active>> m_quitting;
};
