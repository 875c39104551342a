#include "platform/QtSpeechSynthesizer.h"

#include <QTextToSpeech>
#include <QTimer>
#include <QVoice>

QtSpeechSynthesizer::QtSpeechSynthesizer(QObject* parent)
    : SpeechSynthesizer(parent)
    , m_engine(new QTextToSpeech(this))
{
    connect(m_engine, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        if (state == QTextToSpeech::Speaking || state == QTextToSpeech::Paused)
            return;
        // The ready state that a stop causes may come after the next utterance began: it ends nothing.
        if (state == QTextToSpeech::Ready && m_stopReadyPending) {
            m_stopReadyPending = false;
            return;
        }
        end(state == QTextToSpeech::Error);
    });
}

QList<SpeechSynthesizer::Voice> QtSpeechSynthesizer::voices() const
{
    QList<Voice> list;
    for (const QVoice& voice : m_engine->availableVoices())
        list << Voice { voice.name(), voice.locale().bcp47Name(), Quality::Default };
    return list;
}

quint64 QtSpeechSynthesizer::speak(const Utterance& utterance)
{
    if (m_current != 0)
        stop();
    const quint64 id = ++m_next;
    m_current = id;
    if (m_engine->state() == QTextToSpeech::Error) {
        qWarning("QtSpeechSynthesizer.speak: no speech engine: %s", qPrintable(m_engine->errorString()));
        QTimer::singleShot(0, this, [this, id] {
            if (m_current == id)
                end(true);
        });
        return id;
    }
    for (const QVoice& voice : m_engine->availableVoices()) {
        if (voice.name() == utterance.voice)
            m_engine->setVoice(voice);
    }
    // Qt's rate and pitch run from -1 to 1 around the voice's default 0.
    m_engine->setRate(qBound(-1.0, utterance.rate - 1.0, 1.0));
    m_engine->setPitch(qBound(-1.0, utterance.pitch - 1.0, 1.0));
    m_engine->setVolume(qBound(0.0, utterance.volume, 1.0));
    m_engine->say(utterance.text);
    return id;
}

void QtSpeechSynthesizer::stop()
{
    if (m_current == 0)
        return;
    m_stopReadyPending = m_engine->state() == QTextToSpeech::Speaking;
    m_engine->stop();
    end(true);
}

bool QtSpeechSynthesizer::isSpeaking() const
{
    return m_current != 0 && m_engine->state() == QTextToSpeech::Speaking;
}

void QtSpeechSynthesizer::end(bool cancelled)
{
    const quint64 id = m_current;
    if (id == 0)
        return;
    m_current = 0;
    if (cancelled)
        emit this->cancelled(id);
    else
        emit finished(id);
}
