#pragma once

#include "platform/Clipboard.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AudioCapture;
class GlobalHotKeys;
class KeyInjector;
class MicrophonePermission;
class Scheduler;
class SpeechModelManager;

// System-wide dictation: Ctrl+Alt+D anywhere starts recording the microphone, the next press stops it; the recording
// is transcribed on this computer and pasted into the window that had the keyboard when the recording began (the
// clipboard is saved, set to the text, Ctrl+V is sent, and the old contents come back unless someone copied in
// between). Where keystrokes cannot be sent (Wayland, no X11) the text stays on the clipboard for the user to paste.
// A small floating panel, drawn from panelMessage()/panelMode()/panelVisible(), says what is happening.
//
// Recordings go to a folder of this user alone (0700) as "pavonet-dictation-<UUID>.m4a"; a file is deleted after
// its text was inserted and kept after a failure until removeLeftoverRecordings() runs at the next start. GUI thread.
class DictationAnywhere final : public QObject
{
    Q_OBJECT

public:
    enum class State { Recording, Failed, Idle, Transcribing, Inserted, Copied };
    Q_ENUM(State)
    enum class PanelMode { Listening, Busy, Attention, Done };
    Q_ENUM(PanelMode)

    using CaptureFactory = std::function<std::unique_ptr<AudioCapture>()>;

    static inline const QString enabledKey = QStringLiteral("Pavonet.dictationAnywhere.enabled");
    static inline const QString localeKey = QStringLiteral("qorv.dictationLocale");
    static inline const QString filePrefix = QStringLiteral("pavonet-dictation-");
    static inline const QString fileSuffix = QStringLiteral(".m4a");
    // The hot key's id; quick capture's Ctrl+Alt+N is id 1 on the same dispatcher.
    static constexpr int hotKeyId = 2;
    static constexpr int listeningHintMs = 1400;
    static constexpr int pasteDelayMs = 120;
    static constexpr int restoreDelayMs = 800;

    struct Platform
    {
        GlobalHotKeys& hotKeys;
        KeyInjector& injector;
        Clipboard& clipboard;
        MicrophonePermission& permission;
        CaptureFactory captureFactory;
    };

    DictationAnywhere(Platform platform, SpeechModelManager& speech, Scheduler& scheduler,
                      QString folder = defaultFolder(), QObject* parent = nullptr);
    ~DictationAnywhere() override;

    // The user's runtime folder plus "pavonet-dictation", else the application's cache folder plus "dictation".
    static QString defaultFolder();

    bool isEnabled() const { return m_enabled; }
    QString selectedLocaleIdentifier() const { return m_localeId; }
    // None for "system".
    std::optional<QLocale> selectedLocale() const;
    // The language's name in itself ("Deutsch"); for "system" the desktop language's.
    QString selectedLanguageShortName() const;
    State state() const { return m_state; }
    std::optional<QDateTime> recordingStartedAt() const { return m_startedAt; }
    QString failureMessage() const { return m_failure; }
    std::optional<QString> lastAudioPath() const { return m_lastAudio; }

    QString panelMessage() const { return m_panelMessage; }
    PanelMode panelMode() const { return m_panelMode; }
    bool panelVisible() const { return m_panelVisible; }

    void setEnabled(bool enabled);
    // An empty identifier means "system".
    void setDictationLocale(const QString& identifier);
    void registerHotKey();
    bool hotKeyRegistered() const;
    // Languages need no download here; this republishes the language list for the settings screen.
    void prewarmSpeechAssets();
    // What the hot key does: start, stop and transcribe, or repeat "Transcribing…".
    void toggleRecording();
    void fail(const QString& message);
    void stopWithoutProcessing(const QString& message);
    // Deletes recordings that earlier runs left behind after a failure.
    void removeLeftoverRecordings();

signals:
    void enabledChanged(bool enabled);
    void selectedLocaleChanged(const QString& identifier);
    void stateChanged(DictationAnywhere::State state);
    void panelChanged();

private:
    void startRecording();
    void beginRecording();
    void stopAndTranscribe();
    void transcribe(const QString& path);
    void insertTranscript(const QString& text);
    void showPanel(const QString& message, PanelMode mode);
    void hidePanel(qint64 afterMs);
    void setState(State state);
    void dropRecorder();

    Platform m_platform;
    SpeechModelManager& m_speech;
    Scheduler& m_scheduler;
    QString m_folder;

    bool m_enabled = true;
    QString m_localeId;
    State m_state = State::Idle;
    std::optional<QDateTime> m_startedAt;
    QString m_failure;
    bool m_starting = false;
    std::unique_ptr<AudioCapture> m_recorder;
    std::optional<quint64> m_targetWindow;
    std::optional<QString> m_lastAudio;

    QString m_panelMessage;
    PanelMode m_panelMode = PanelMode::Listening;
    bool m_panelVisible = false;
};
