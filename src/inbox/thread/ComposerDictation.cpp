#include "inbox/thread/ComposerDictation.h"

#include "base/Scheduler.h"
#include "inbox/thread/VoiceRecorder.h"
#include "speech/SpeechModelManager.h"
#include "speech/SpeechModelStore.h"

#include <QFile>

ComposerDictation::ComposerDictation(VoiceRecorder& recorder, const VoiceRecorder& voice, Scheduler& scheduler,
                                     std::function<void(const QString&)> insert, QObject* parent)
    : QObject(parent)
    , m_recorder(recorder)
    , m_voice(voice)
    , m_scheduler(scheduler)
    , m_insert(std::move(insert))
{
    connect(&m_recorder, &VoiceRecorder::recordingChanged, this, &ComposerDictation::recordingChanged);
    connect(&m_recorder, &VoiceRecorder::finished, this, &ComposerDictation::fileFinished);
}

void ComposerDictation::fileFinished(const QString& path, bool complete)
{
    if (path != m_pendingFile || m_state.kind != Kind::Transcribing || !m_task)
        return;
    m_pendingFile.clear();
    if (!m_speech)
        return setState({ Kind::MissingModel, {}, SpeechModelSpec::builtIn() });
    if (!complete)
        return setState({ Kind::Error, SpeechTranscriberError::emptyTranscript().message, {} });
    const SpeechCancellation task = *m_task;
    const SpeechModelSpec model = preferredModel();
    m_speech->transcribe(
        path, std::nullopt, model, this,
        [this, task, path](const SpeechOutcome& outcome) {
            // A dropped task changes nothing: whoever dropped it has set the state already.
            if (task.isCancelled())
                return;
            m_task.reset();
            if (const auto* result = std::get_if<SpeechTranscriptResult>(&outcome)) {
                m_insert(result->text);
                QFile::remove(path);
                setState({ Kind::Inserted, result->text, {} });
                m_scheduler.schedule(insertedMs, this, [this] {
                    if (m_state.kind == Kind::Inserted)
                        setState({});
                });
                return;
            }
            const auto& error = std::get<SpeechTranscriberError>(outcome);
            if (error.kind == SpeechTranscriberError::Kind::MissingModel)
                setState({ Kind::MissingModel, {}, error.model });
            else if (error.kind == SpeechTranscriberError::Kind::Cancelled)
                setState({});
            else
                setState({ Kind::Error, error.message, {} });
        },
        {}, task);
}

void ComposerDictation::setSpeech(SpeechModelManager* speech)
{
    m_speech = speech;
}

SpeechModelSpec ComposerDictation::preferredModel() const
{
    return m_speech ? m_speech->preferredModel() : SpeechModelSpec::builtIn();
}

void ComposerDictation::startIfNeeded()
{
    if (m_voice.recording() || m_state.kind == Kind::Recording || m_state.kind == Kind::Transcribing)
        return;
    const SpeechModelSpec model = preferredModel();
    if (!m_speech || !m_speech->store().installedModel(model))
        return setState({ Kind::MissingModel, {}, model });
    setState({ Kind::Recording, {}, {} });
    m_discardNextBegin = false;
    m_recordedThisPress = false;
    m_recorder.start([this] {
        if (m_state.kind == Kind::Recording)
            setState({ Kind::Error, deniedText, {} });
    });
    m_scheduler.schedule(startCheckMs, this, [this] {
        if (m_state.kind == Kind::Recording && !m_recorder.recording())
            setState({ Kind::Error, startFailedText, {} });
    });
}

void ComposerDictation::recordingChanged(bool recording)
{
    if (!recording)
        return;
    if (m_discardNextBegin) {
        m_discardNextBegin = false;
        m_recorder.cancel();
        return;
    }
    if (m_state.kind == Kind::Recording)
        m_recordedThisPress = true;
}

void ComposerDictation::finish()
{
    if (m_state.kind != Kind::Recording)
        return;
    if (!m_recordedThisPress || !m_recorder.recording()) {
        // Nothing recorded for this press: stop() would hand back an earlier dictation's file.
        m_discardNextBegin = !m_recorder.recording();
        return setState({});
    }
    const std::optional<QString> file = m_recorder.stop();
    if (!file)
        return setState({});
    setState({ Kind::Transcribing, {}, {} });
    if (m_task)
        m_task->cancel();
    m_task = SpeechCancellation();
    m_pendingFile = *file;
    // The capture finishes the file a moment after stop(); the recorder says when, or has said so already.
    if (m_recorder.fileComplete(*file))
        fileFinished(*file, true);
}

void ComposerDictation::cancelRecording()
{
    m_recorder.cancel();
    setState({});
}

void ComposerDictation::dismiss()
{
    if (m_state.kind == Kind::Error)
        setState({});
}

void ComposerDictation::reset()
{
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    m_pendingFile.clear();
    m_recorder.cancel();
    setState({});
}

QString ComposerDictation::insertInto(const QString& composer, const QString& dictation)
{
    const QString text = dictation.trimmed();
    if (text.isEmpty())
        return composer;
    if (composer.trimmed().isEmpty())
        return text;
    if (composer.back().isSpace())
        return composer + text;
    return composer + QLatin1Char(' ') + text;
}

void ComposerDictation::setState(State state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}
