#include "speech/SpeechModelManager.h"

#include "speech/SpeechModelStore.h"
#include "speech/TranscriptionService.h"

#include <QPointer>

SpeechModelManager::Gate SpeechModelManager::machineGate()
{
    return [] { return LocalAIAvailability::snapshot(true); };
}

SpeechModelManager::SpeechModelManager(SpeechModelStore& store, TranscriptionService& service, Gate gate,
                                       QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_service(service)
    , m_gate(std::move(gate))
    , m_preferredModel(store.preferredModel())
{
    m_availability = m_gate();
    refreshDictationLocales();
}

void SpeechModelManager::refreshReadiness()
{
    m_store.refresh();
    setPreferredModel(m_store.preferredModel());
    setAvailability(m_gate());
}

std::optional<LocalAIStopCondition> SpeechModelManager::stopConditionForSpeechWork()
{
    refreshReadiness();
    return m_availability.stopCondition;
}

void SpeechModelManager::transcribe(const QString& audioPath, const std::optional<QLocale>& locale,
                                    const std::optional<SpeechModelSpec>& model, QObject* context, Done done,
                                    Progress progress, SpeechCancellation cancellation)
{
    const SpeechModelSpec chosen = model.value_or(m_preferredModel);
    QPointer<QObject> receiver(context);
    auto finish = [receiver, done](const SpeechOutcome& outcome) {
        if (receiver && done)
            done(outcome);
    };

    if (const std::optional<LocalAIStopCondition> stop = stopConditionForSpeechWork()) {
        const SpeechTranscriberError error = SpeechTranscriberError::stopped(LocalAIAvailability::rawValue(*stop),
                                                                             LocalAIAvailability::userText(*stop));
        QMetaObject::invokeMethod(
            this, [finish, error] { finish(error); }, Qt::QueuedConnection);
        return;
    }

    setLoadState({ SpeechModelLoadState::Kind::Transcribing, localeDisplayName(locale), 0 });
    m_service.transcribe(
        audioPath, chosen, locale, this,
        [this, chosen, finish](const SpeechOutcome& outcome) {
            if (const auto* result = std::get_if<SpeechTranscriptResult>(&outcome)) {
                // The readiness was read as this transcription began; the next one reads it again.
                m_store.markUsed(chosen);
                setLoadState({ SpeechModelLoadState::Kind::Loaded, chosen.displayName, 1 });
                finish(*result);
                return;
            }
            const auto& error = std::get<SpeechTranscriberError>(outcome);
            setLoadState({ SpeechModelLoadState::Kind::Failed, error.message, 0 });
            finish(error);
        },
        [receiver, progress](double fraction) {
            if (receiver && progress)
                progress(fraction);
        },
        cancellation);
}

void SpeechModelManager::refreshDictationLocales()
{
    const QList<DictationLocaleChoice> locales = m_service.availableDictationLocales();
    if (locales == m_dictationLocales)
        return;
    m_dictationLocales = locales;
    emit dictationLocalesChanged();
}

QString SpeechModelManager::localeDisplayName(const std::optional<QLocale>& locale)
{
    return locale ? TranscriptionService::localeName(*locale) : TranscriptionService::systemName();
}

void SpeechModelManager::setLoadState(SpeechModelLoadState state)
{
    if (state == m_loadState)
        return;
    m_loadState = std::move(state);
    emit loadStateChanged();
}

void SpeechModelManager::setAvailability(const LocalAIAvailabilitySnapshot& snapshot)
{
    if (snapshot == m_availability)
        return;
    m_availability = snapshot;
    emit availabilityChanged();
}

void SpeechModelManager::setPreferredModel(const SpeechModelSpec& model)
{
    if (model == m_preferredModel)
        return;
    m_preferredModel = model;
    emit preferredModelChanged();
}
