#include "inbox/thread/BubbleAudio.h"

BubbleAudio::BubbleAudio(const QString& path, AudioPlayerFactory factory, QObject* parent)
    : QObject(parent)
    , m_path(path)
    , m_factory(std::move(factory))
{
}

BubbleAudio::~BubbleAudio() = default;

void BubbleAudio::toggle()
{
    if (m_playing) {
        if (m_player)
            m_player->pause();
        setPlaying(false);
        return;
    }
    if (!m_player && m_factory) {
        m_player = m_factory(m_path);
        if (m_player) {
            // The player says when it stops by itself (the end, or a file it cannot play after all).
            connect(m_player.get(), &AudioPlayer::playingChanged, this, [this](bool playing) {
                if (!playing)
                    setPlaying(false);
            });
        }
    }
    if (!m_player)
        return;
    m_player->play();
    setPlaying(true);
}

void BubbleAudio::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    emit playingChanged(playing);
}
