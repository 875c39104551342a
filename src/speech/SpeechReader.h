#pragma once

#include <QObject>
#include <QString>

#include <optional>

class SpeechSynthesizer;

// Reads messages and threads aloud, one item at a time, and remembers which item is being read so that exactly one
// read-aloud button shows a stop control. The item id is the caller's (a message id, "thread:" plus a contact id,
// "audio:" plus a file path). Starting an item cuts off the one being read. Only the utterance that ends clears the
// reading state: the late end of an item that was cut off never takes the stop control from the one that replaced
// it. Always American English, at 0.9 times the voice's rate. GUI thread only.
class SpeechReader final : public QObject
{
    Q_OBJECT

public:
    explicit SpeechReader(SpeechSynthesizer& synthesizer, QObject* parent = nullptr);

    std::optional<QString> speakingId() const { return m_speakingId; }
    // The item is the one being read and the voice is still speaking.
    bool isSpeaking(const QString& id) const;
    // Reads the text with white-space runs made one blank and trimmed; an empty text does nothing at all.
    void speak(const QString& id, const QString& text);
    void stop();
    // What a read-aloud button does: stops its own item, else reads it.
    void toggle(const QString& id, const QString& text);

    // The voice used: the first premium "en-US" voice, else the first enhanced one, else the first "en-US" one;
    // empty (the engine's default) when there is none.
    QString preferredVoice() const;

signals:
    void speakingIdChanged();

private:
    void ended(quint64 utterance);
    void setSpeakingId(const std::optional<QString>& id);

    SpeechSynthesizer& m_synthesizer;
    std::optional<QString> m_speakingId;
    quint64 m_utterance = 0;
};
