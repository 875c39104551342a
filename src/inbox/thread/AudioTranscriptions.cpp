#include "inbox/thread/AudioTranscriptions.h"

#include "speech/SpeechModelManager.h"
#include "speech/SpeechModelStore.h"

#include <QFileInfo>

AudioTranscriptions::AudioTranscriptions(QObject* parent)
    : QObject(parent)
{
}

void AudioTranscriptions::setSpeech(SpeechModelManager* speech)
{
    m_speech = speech;
}

AudioTranscriptionState AudioTranscriptions::state(const QString& messageId) const
{
    return m_states.value(messageId);
}

void AudioTranscriptions::transcribe(const UnifiedMsgRow& msg)
{
    const QString id = msg.id;
    if (msg.mediaType != QLatin1String("audio") || !msg.mediaPath || !QFileInfo(*msg.mediaPath).isFile())
        return setState(id, { AudioTranscriptionState::Kind::Error, missingFileText, {}, 0 });
    if (!m_speech)
        return setState(id, { AudioTranscriptionState::Kind::MissingModel, {}, SpeechModelSpec::builtIn(), 0 });
    const SpeechModelSpec model = m_speech->preferredModel();
    if (!m_speech->store().installedModel(model))
        return setState(id, { AudioTranscriptionState::Kind::MissingModel, {}, model, 0 });
    // Still running from before the thread was left and opened again: it reports here when it ends.
    if (m_running.contains(id))
        return setState(id, { AudioTranscriptionState::Kind::Loading, {}, {}, 0 });

    setState(id, { AudioTranscriptionState::Kind::Loading, {}, {}, 0 });
    SpeechCancellation cancellation;
    m_running.insert(id, cancellation);
    m_speech->transcribe(
        *msg.mediaPath, std::nullopt, model, this,
        [this, msg, cancellation](const SpeechOutcome& outcome) {
            if (m_running.value(msg.id).flag() == cancellation.flag())
                m_running.remove(msg.id);
            if (const auto* result = std::get_if<SpeechTranscriptResult>(&outcome)) {
                emit transcriptReady(msg, *result);
                return setState(msg.id, {});
            }
            const auto& error = std::get<SpeechTranscriberError>(outcome);
            switch (error.kind) {
            case SpeechTranscriberError::Kind::MissingModel:
                return setState(msg.id, { AudioTranscriptionState::Kind::MissingModel, {}, error.model, 0 });
            case SpeechTranscriberError::Kind::Cancelled:
                return setState(msg.id, {});
            default:
                return setState(msg.id, { AudioTranscriptionState::Kind::Error, error.message, {}, 0 });
            }
        },
        [this, id](double fraction) {
            // The bubble updates its label in place: rebuilding the row for every step could lose a click on Cancel.
            const auto state = m_states.find(id);
            if (state == m_states.end() || state->kind != AudioTranscriptionState::Kind::Loading
                || state->progress == fraction)
                return;
            state->progress = fraction;
            emit progressChanged(id, fraction);
        },
        cancellation);
}

void AudioTranscriptions::cancel(const QString& messageId)
{
    const auto running = m_running.constFind(messageId);
    if (running != m_running.constEnd())
        running->cancel();
}

void AudioTranscriptions::clear()
{
    const QStringList ids = m_states.keys();
    m_states.clear();
    for (const QString& id : ids)
        emit stateChanged(id);
}

void AudioTranscriptions::setState(const QString& messageId, const AudioTranscriptionState& state)
{
    if (m_states.value(messageId) == state && m_states.contains(messageId))
        return;
    m_states.insert(messageId, state);
    emit stateChanged(messageId);
}
