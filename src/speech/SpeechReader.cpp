#include "speech/SpeechReader.h"

#include "platform/SpeechSynthesizer.h"

#include <QLocale>

SpeechReader::SpeechReader(SpeechSynthesizer& synthesizer, QObject* parent)
    : QObject(parent)
    , m_synthesizer(synthesizer)
{
    connect(&synthesizer, &SpeechSynthesizer::finished, this, &SpeechReader::ended);
    connect(&synthesizer, &SpeechSynthesizer::cancelled, this, &SpeechReader::ended);
}

bool SpeechReader::isSpeaking(const QString& id) const
{
    return m_speakingId == id && m_synthesizer.isSpeaking();
}

void SpeechReader::speak(const QString& id, const QString& text)
{
    const QString clean = text.simplified();
    if (clean.isEmpty())
        return;
    if (m_synthesizer.isSpeaking())
        m_synthesizer.stop();
    SpeechSynthesizer::Utterance utterance;
    utterance.text = clean;
    utterance.rate = 0.9;
    utterance.voice = preferredVoice();
    // The id is set before the utterance starts: a synthesizer that ends it at once still clears it.
    setSpeakingId(id);
    m_utterance = 0;
    m_utterance = m_synthesizer.speak(utterance);
}

void SpeechReader::stop()
{
    m_synthesizer.stop();
    m_utterance = 0;
    setSpeakingId(std::nullopt);
}

void SpeechReader::toggle(const QString& id, const QString& text)
{
    if (isSpeaking(id))
        stop();
    else
        speak(id, text);
}

QString SpeechReader::preferredVoice() const
{
    const QList<SpeechSynthesizer::Voice> voices = m_synthesizer.voices();
    for (SpeechSynthesizer::Quality quality :
         { SpeechSynthesizer::Quality::Premium, SpeechSynthesizer::Quality::Enhanced,
           SpeechSynthesizer::Quality::Default }) {
        for (const SpeechSynthesizer::Voice& voice : voices) {
            // Engines name the language "en-US", "en_US" or, for the likeliest region, just "en".
            if (QLocale(voice.language).name() == QLatin1String("en_US")
                && (voice.quality == quality || quality == SpeechSynthesizer::Quality::Default))
                return voice.name;
        }
    }
    return {};
}

void SpeechReader::ended(quint64 utterance)
{
    if (utterance != m_utterance)
        return;
    m_utterance = 0;
    setSpeakingId(std::nullopt);
}

void SpeechReader::setSpeakingId(const std::optional<QString>& id)
{
    if (id == m_speakingId)
        return;
    m_speakingId = id;
    emit speakingIdChanged();
}
