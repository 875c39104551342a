#pragma once

#include "settings/VoiceSource.h"

class DictationAnywhere;
class SpeechModelManager;

// The speech services as the Settings voice card sees them: readiness and load state from the speech model manager,
// the switch and the language from system-wide dictation. Neither is owned; both outlive every Settings screen.
class SpeechVoiceSource final : public VoiceSource
{
    Q_OBJECT

public:
    SpeechVoiceSource(SpeechModelManager& models, DictationAnywhere& dictation, QObject* parent = nullptr);

    bool supportsOnDeviceWork() const override;
    QString statusText() const override;
    bool working() const override;
    std::optional<QString> failure() const override;
    QList<Language> languages() const override;
    void refreshLanguages() override;
    bool dictationEnabled() const override;
    void setDictationEnabled(bool enabled) override;
    QString selectedLanguageId() const override;
    void setLanguage(const QString& id) override;

private:
    SpeechModelManager& m_models;
    DictationAnywhere& m_dictation;
};
