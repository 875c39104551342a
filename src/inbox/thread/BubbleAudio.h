#pragma once

#include "inbox/thread/AudioPlayer.h"

#include <QObject>
#include <QString>

#include <memory>

// The play/pause state of one voice message in the thread. The player is made on the first play and kept, so a
// later play resumes where the last pause left it; a file that cannot be opened leaves the state stopped, and the
// next press tries again. Kept by the message list per message id while the message stays in the thread, so a
// voice note keeps playing while its row scrolls away and back. GUI thread.
class BubbleAudio final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)

public:
    BubbleAudio(const QString& path, AudioPlayerFactory factory, QObject* parent = nullptr);
    ~BubbleAudio() override;

    QString path() const { return m_path; }
    bool playing() const { return m_playing; }

    void toggle();

signals:
    void playingChanged(bool playing);

private:
    void setPlaying(bool playing);

    QString m_path;
    AudioPlayerFactory m_factory;
    std::unique_ptr<AudioPlayer> m_player;
    bool m_playing = false;
};
