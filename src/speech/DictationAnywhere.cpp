#include "speech/DictationAnywhere.h"

#include "base/PrivateFiles.h"
#include "base/Scheduler.h"
#include "platform/AudioCapture.h"
#include "platform/GlobalHotKeys.h"
#include "platform/KeyInjector.h"
#include "platform/MicrophonePermission.h"
#include "speech/SpeechModelManager.h"
#include "speech/TranscriptionService.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

namespace {

constexpr qint64 insertedHideMs = 1200;
constexpr qint64 copiedHideMs = 2400;
constexpr qint64 offHotKeyHideMs = 1800;
constexpr qint64 offHideMs = 1600;
constexpr qint64 failureHideMs = 4000;

const QString transcribingText = QStringLiteral("Transcribing…");

} // namespace

DictationAnywhere::DictationAnywhere(Platform platform, SpeechModelManager& speech, Scheduler& scheduler,
                                     QString folder, QObject* parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_speech(speech)
    , m_scheduler(scheduler)
    , m_folder(std::move(folder))
{
    QSettings settings;
    if (!settings.contains(enabledKey))
        settings.setValue(enabledKey, true);
    if (!settings.contains(localeKey))
        settings.setValue(localeKey, QStringLiteral("system"));
    m_enabled = settings.value(enabledKey).toBool();
    const QVariant locale = settings.value(localeKey);
    m_localeId = locale.typeId() == QMetaType::QString ? locale.toString() : QStringLiteral("system");

    connect(&m_platform.hotKeys, &GlobalHotKeys::pressed, this, [this](int id) {
        // Other features' keys share the dispatcher; they are theirs alone, also while dictation is off.
        if (id == hotKeyId)
            toggleRecording();
    });
}

DictationAnywhere::~DictationAnywhere()
{
    if (m_recorder)
        m_recorder->abort();
}

QString DictationAnywhere::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime + QStringLiteral("/pavonet-dictation"));
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                           + QStringLiteral("/Pavonet/dictation"));
}

std::optional<QLocale> DictationAnywhere::selectedLocale() const
{
    if (m_localeId == QLatin1String("system"))
        return std::nullopt;
    return QLocale(m_localeId);
}

QString DictationAnywhere::selectedLanguageShortName() const
{
    QLocale locale = selectedLocale().value_or(QLocale());
    // The "C" locale of a bare session transcribes as US English, so it is named so too.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QString name = locale.nativeLanguageName();
    if (name.isEmpty())
        name = QLocale::languageToString(locale.language());
    if (name.isEmpty())
        name = selectedLocale() ? m_localeId : QStringLiteral("System");
    return name;
}

void DictationAnywhere::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    QSettings().setValue(enabledKey, enabled);
    emit enabledChanged(enabled);
    if (enabled) {
        registerHotKey();
        prewarmSpeechAssets();
        return;
    }
    m_platform.hotKeys.unregisterHotKey(hotKeyId);
    stopWithoutProcessing(QStringLiteral("Dictation is off."));
}

void DictationAnywhere::setDictationLocale(const QString& identifier)
{
    const QString id = identifier.isEmpty() ? QStringLiteral("system") : identifier;
    if (id == m_localeId)
        return;
    m_localeId = id;
    QSettings().setValue(localeKey, id);
    emit selectedLocaleChanged(id);
    prewarmSpeechAssets();
}

void DictationAnywhere::registerHotKey()
{
    if (hotKeyRegistered())
        return;
    const bool registered
        = m_platform.hotKeys.registerHotKey(hotKeyId, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    // Only logged: the settings keep showing dictation as on.
    if (registered)
        qInfo("DictationAnywhere.registerHotKey: registered (Ctrl+Alt+D)");
    else
        qWarning("DictationAnywhere.registerHotKey: Ctrl+Alt+D not registered: %s",
                 qPrintable(m_platform.hotKeys.errorString()));
}

bool DictationAnywhere::hotKeyRegistered() const
{
    return m_platform.hotKeys.isRegistered(hotKeyId);
}

void DictationAnywhere::prewarmSpeechAssets()
{
    m_speech.refreshDictationLocales();
}

void DictationAnywhere::toggleRecording()
{
    if (!m_enabled) {
        showPanel(QStringLiteral("Dictation is off in Settings > AI."), PanelMode::Attention);
        hidePanel(offHotKeyHideMs);
        return;
    }
    switch (m_state) {
    case State::Recording:
        stopAndTranscribe();
        break;
    case State::Transcribing:
        showPanel(transcribingText, PanelMode::Busy);
        break;
    case State::Idle:
    case State::Failed:
    case State::Inserted:
    case State::Copied:
        startRecording();
        break;
    }
}

void DictationAnywhere::startRecording()
{
    // m_starting covers the turn between the press and the microphone's answer: a second press then starts nothing.
    if (m_recorder || m_starting)
        return;
    m_targetWindow = m_platform.injector.activeWindow();
    m_starting = true;
    m_platform.permission.request(this, [this](bool granted) {
        m_starting = false;
        if (!m_enabled || m_state == State::Recording)
            return;
        if (!granted)
            return fail(QStringLiteral("Allow Pavonet to use the microphone in the system settings."));
        beginRecording();
    });
}

void DictationAnywhere::beginRecording()
{
    const QString path = QDir(m_folder).filePath(
        filePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + fileSuffix);
    if (!PrivateFiles::makeFolder(m_folder) || !PrivateFiles::createFile(path))
        return fail(QStringLiteral("Could not start microphone — the recording file could not be created."));
    std::unique_ptr<AudioCapture> capture = m_platform.captureFactory();
    if (!capture || !capture->start(path)) {
        QFile::remove(path);
        return fail(QStringLiteral("Could not start microphone — no sound input could be opened."));
    }
    AudioCapture* raw = capture.get();
    connect(raw, &AudioCapture::ended, this, [this, raw](bool) {
        // Only a capture that ends while it still records ended on its own; a stopped one is handled where it stops.
        if (m_recorder.get() == raw)
            fail(QStringLiteral("Could not start microphone — the recording stopped."));
    });
    m_recorder = std::move(capture);
    m_lastAudio = path;
    m_startedAt = QDateTime::currentDateTimeUtc();
    setState(State::Recording);
    showPanel(QStringLiteral("Listening (") + selectedLanguageShortName() + QStringLiteral(")…"), PanelMode::Listening);
    m_scheduler.schedule(listeningHintMs, this, [this] {
        if (m_state == State::Recording)
            showPanel(QStringLiteral("Listening… Ctrl+Alt+D to finish"), PanelMode::Listening);
    });
}

void DictationAnywhere::stopAndTranscribe()
{
    if (!m_recorder || !m_lastAudio)
        return;
    const QString path = *m_lastAudio;
    // The capture needs a moment after stop() to finish the file; it stays alive until it has.
    AudioCapture* capture = m_recorder.release();
    // Owned by this object until it has finished, so that one still stopping when this object goes is not leaked.
    capture->setParent(this);
    setState(State::Transcribing);
    showPanel(transcribingText, PanelMode::Busy);
    connect(capture, &AudioCapture::ended, this, [this, capture, path](bool complete) {
        capture->deleteLater();
        if (m_state != State::Transcribing)
            return;
        if (!complete)
            return fail(SpeechTranscriberError::emptyTranscript().message);
        transcribe(path);
    });
    capture->stop();
}

void DictationAnywhere::transcribe(const QString& path)
{
    // The language of the moment the recording stops, not of its start.
    const std::optional<QLocale> locale = selectedLocale();
    if (!m_speech.service().isDictationLocaleInstalled(locale)) {
        showPanel(QStringLiteral("Preparing ") + SpeechModelManager::localeDisplayName(locale)
                      + QStringLiteral(" — one moment…"),
                  PanelMode::Busy);
    }
    m_speech.transcribe(path, locale, std::nullopt, this, [this, path](const SpeechOutcome& outcome) {
        if (m_state != State::Transcribing)
            return;
        if (const auto* error = std::get_if<SpeechTranscriberError>(&outcome))
            return fail(error->message);
        const QString text = std::get<SpeechTranscriptResult>(outcome).text.trimmed();
        if (text.isEmpty())
            return fail(SpeechTranscriberError::emptyTranscript().message);
        insertTranscript(text);
        QFile::remove(path);
    });
}

void DictationAnywhere::insertTranscript(const QString& text)
{
    Clipboard& clipboard = m_platform.clipboard;
    const Clipboard::Contents saved = clipboard.contents();
    clipboard.setText(text);
    const quint64 count = clipboard.changeCount();

    if (!m_platform.injector.canInject()) {
        setState(State::Copied);
        showPanel(QStringLiteral("Copied - paste it with Ctrl+V."), PanelMode::Attention);
        hidePanel(copiedHideMs);
        return;
    }
    if (m_targetWindow)
        m_platform.injector.activateWindow(*m_targetWindow);
    m_scheduler.schedule(pasteDelayMs, this, [this, saved, count] {
        m_platform.injector.sendPasteChord();
        setState(State::Inserted);
        showPanel(QStringLiteral("Inserted"), PanelMode::Done);
        hidePanel(insertedHideMs);
        // Put the user's clipboard back, unless anything was copied since: a copy made meanwhile is never lost.
        m_scheduler.schedule(restoreDelayMs, this, [this, saved, count] {
            if (m_platform.clipboard.changeCount() == count)
                m_platform.clipboard.restore(saved);
        });
    });
}

void DictationAnywhere::fail(const QString& message)
{
    dropRecorder();
    m_failure = message;
    setState(State::Failed);
    showPanel(message, PanelMode::Attention);
    hidePanel(failureHideMs);
}

void DictationAnywhere::stopWithoutProcessing(const QString& message)
{
    dropRecorder();
    setState(State::Idle);
    showPanel(message, PanelMode::Attention);
    hidePanel(offHideMs);
}

void DictationAnywhere::dropRecorder()
{
    if (!m_recorder)
        return;
    std::unique_ptr<AudioCapture> recorder = std::move(m_recorder);
    recorder->abort();
}

void DictationAnywhere::removeLeftoverRecordings()
{
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList({ filePrefix + QLatin1Char('*') }, QDir::Files)) {
        if (!m_lastAudio || folder.filePath(name) != *m_lastAudio)
            QFile::remove(folder.filePath(name));
    }
}

void DictationAnywhere::showPanel(const QString& message, PanelMode mode)
{
    m_panelMessage = message;
    m_panelMode = mode;
    m_panelVisible = true;
    emit panelChanged();
}

void DictationAnywhere::hidePanel(qint64 afterMs)
{
    // Never cancelled: an earlier timer may hide a later message, except while a recording runs.
    m_scheduler.schedule(afterMs, this, [this] {
        if (m_state == State::Recording)
            return;
        if (m_panelVisible) {
            m_panelVisible = false;
            emit panelChanged();
        }
        if (m_state == State::Inserted || m_state == State::Copied || m_state == State::Failed)
            setState(State::Idle);
    });
}

void DictationAnywhere::setState(State state)
{
    if (state != State::Recording)
        m_startedAt.reset();
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
