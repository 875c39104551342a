#pragma once

#include "platform/SpeechSynthesizer.h"

#include <QTimer>

// Speaks nothing: it records every utterance and ends them when the test says so. A stop reports the cut-off
// utterance on the next turn of the event loop, as engines that stop asynchronously do.
class FakeSpeechSynthesizer final : public SpeechSynthesizer
{
    Q_OBJECT

public:
    QList<Voice> installed;
    QList<Utterance> spoken;
    int stops = 0;

    QList<Voice> voices() const override { return installed; }
    quint64 speak(const Utterance& utterance) override
    {
        spoken << utterance;
        m_current = ++m_next;
        return m_current;
    }
    void stop() override
    {
        ++stops;
        const quint64 id = m_current;
        m_current = 0;
        if (id != 0)
            QTimer::singleShot(0, this, [this, id] { emit cancelled(id); });
    }
    bool isSpeaking() const override { return m_current != 0; }

    // The utterance being read reaches its end.
    void finishCurrent()
    {
        const quint64 id = m_current;
        m_current = 0;
        emit finished(id);
    }

private:
    quint64 m_next = 0;
    quint64 m_current = 0;
};
