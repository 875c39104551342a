#pragma once

#include "inbox/thread/AudioPlayer.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

// An AudioPlayer over QtMultimedia (GStreamer on Debian, so Ogg/Opus voice messages play as well as AAC).
class MediaAudioPlayer final : public AudioPlayer
{
    Q_OBJECT

public:
    // Nothing when the file is missing or unreadable.
    static std::unique_ptr<AudioPlayer> create(const QString& path);
    static AudioPlayerFactory factory();

    ~MediaAudioPlayer() override;

    void play() override;
    void pause() override;
    bool isPlaying() const override;

    QMediaPlayer* mediaPlayer() const { return m_player; }

private:
    explicit MediaAudioPlayer(const QString& path);

    QMediaPlayer* m_player;
    QAudioOutput* m_output;
    bool m_playing = false;
};
