#pragma once

#include <QList>
#include <QObject>
#include <QString>

// Reads text aloud with a system voice. One utterance at a time: speak() starts one and returns its number; each
// utterance ends exactly once, with finished() when it was read to the end or cancelled() when stop() cut it off,
// possibly after a newer one has started. The GUI thread only.
class SpeechSynthesizer : public QObject
{
    Q_OBJECT

public:
    enum class Quality { Default, Enhanced, Premium };

    struct Voice
    {
        QString name;
        // BCP 47 form, "en-US".
        QString language;
        Quality quality = Quality::Default;

        bool operator==(const Voice&) const = default;
    };

    struct Utterance
    {
        QString text;
        // Multiples of the voice's default rate and pitch; volume from 0 to 1.
        double rate = 1.0;
        double pitch = 1.0;
        double volume = 1.0;
        // A name from voices(); empty for the engine's default voice.
        QString voice;
    };

    using QObject::QObject;

    virtual QList<Voice> voices() const = 0;
    virtual quint64 speak(const Utterance& utterance) = 0;
    // Stops at once, mid-word.
    virtual void stop() = 0;
    virtual bool isSpeaking() const = 0;

signals:
    void finished(quint64 utterance);
    void cancelled(quint64 utterance);
};
