#pragma once

#include "inbox/thread/AudioPlayer.h"

#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

// Players that play nothing: they record play and pause, and the test ends playback with finish().
class FakeAudioPlayer final : public AudioPlayer
{
public:
    void play() override
    {
        ++plays;
        setPlaying(true);
    }
    void pause() override
    {
        ++pauses;
        setPlaying(false);
    }
    bool isPlaying() const override { return m_playing; }

    // The end of the file.
    void finish() { setPlaying(false); }

    int plays = 0;
    int pauses = 0;

private:
    void setPlaying(bool playing)
    {
        if (playing == m_playing)
            return;
        m_playing = playing;
        emit playingChanged(playing);
    }

    bool m_playing = false;
};

// Makes FakeAudioPlayers for files that exist and keeps track of them.
class FakeAudioPlayers final
{
public:
    AudioPlayerFactory factory()
    {
        return [this](const QString& path) -> std::unique_ptr<AudioPlayer> {
            requested << path;
            if (!QFileInfo(path).isFile())
                return nullptr;
            auto player = std::make_unique<FakeAudioPlayer>();
            made << player.get();
            return player;
        };
    }

    QStringList requested;
    QList<QPointer<FakeAudioPlayer>> made;
};
