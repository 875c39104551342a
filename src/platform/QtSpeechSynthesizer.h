#pragma once

#include "platform/SpeechSynthesizer.h"

class QTextToSpeech;

// Speech through Qt TextToSpeech (the flite engine on Debian). Qt reports only a state, not which utterance ended,
// so the one being read is remembered here: stop() cancels it at once, and a state that returns to ready on its own
// finishes it. Its voices carry no quality tiers. Without an engine nothing is spoken and every utterance is
// cancelled.
class QtSpeechSynthesizer final : public SpeechSynthesizer
{
    Q_OBJECT

public:
    explicit QtSpeechSynthesizer(QObject* parent = nullptr);

    QList<Voice> voices() const override;
    quint64 speak(const Utterance& utterance) override;
    void stop() override;
    bool isSpeaking() const override;

private:
    void end(bool cancelled);

    QTextToSpeech* m_engine;
    quint64 m_next = 0;
    quint64 m_current = 0;
    bool m_stopReadyPending = false;
};
