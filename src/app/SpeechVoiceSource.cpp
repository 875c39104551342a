#include "app/SpeechVoiceSource.h"

#include "speech/DictationAnywhere.h"
#include "speech/SpeechModelManager.h"

SpeechVoiceSource::SpeechVoiceSource(SpeechModelManager& models, DictationAnywhere& dictation, QObject* parent)
    : VoiceSource(parent)
    , m_models(models)
    , m_dictation(dictation)
{
    connect(&m_models, &SpeechModelManager::loadStateChanged, this, &VoiceSource::changed);
    connect(&m_models, &SpeechModelManager::availabilityChanged, this, &VoiceSource::changed);
    connect(&m_models, &SpeechModelManager::dictationLocalesChanged, this, &VoiceSource::changed);
    connect(&m_dictation, &DictationAnywhere::enabledChanged, this, &VoiceSource::changed);
    connect(&m_dictation, &DictationAnywhere::selectedLocaleChanged, this, &VoiceSource::changed);
}

bool SpeechVoiceSource::supportsOnDeviceWork() const
{
    return m_models.availability().supportsOnDeviceWork;
}

QString SpeechVoiceSource::statusText() const
{
    return m_models.availability().statusText();
}

bool SpeechVoiceSource::working() const
{
    return m_models.loadState().isWorking();
}

std::optional<QString> SpeechVoiceSource::failure() const
{
    const SpeechModelLoadState state = m_models.loadState();
    if (state.kind == SpeechModelLoadState::Kind::Failed)
        return state.text;
    return std::nullopt;
}

QList<VoiceSource::Language> SpeechVoiceSource::languages() const
{
    QList<Language> languages;
    for (const DictationLocaleChoice& choice : m_models.dictationLocales())
        languages << Language { choice.id, choice.displayName, choice.isSystemDefault, choice.isInstalled };
    return languages;
}

void SpeechVoiceSource::refreshLanguages()
{
    m_models.refreshDictationLocales();
}

bool SpeechVoiceSource::dictationEnabled() const
{
    return m_dictation.isEnabled();
}

void SpeechVoiceSource::setDictationEnabled(bool enabled)
{
    m_dictation.setEnabled(enabled);
}

QString SpeechVoiceSource::selectedLanguageId() const
{
    return m_dictation.selectedLocaleIdentifier();
}

void SpeechVoiceSource::setLanguage(const QString& id)
{
    m_dictation.setDictationLocale(id);
}
