#include "inbox/thread/MediaAudioPlayer.h"

#include <QAudioOutput>
#include <QDebug>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

std::unique_ptr<AudioPlayer> MediaAudioPlayer::create(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return nullptr;
    return std::unique_ptr<AudioPlayer>(new MediaAudioPlayer(path));
}

AudioPlayerFactory MediaAudioPlayer::factory()
{
    return [](const QString& path) { return create(path); };
}

MediaAudioPlayer::MediaAudioPlayer(const QString& path)
    : m_player(new QMediaPlayer(this))
    , m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    m_player->setSource(QUrl::fromLocalFile(path));
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        const bool playing = state == QMediaPlayer::PlayingState;
        if (playing == m_playing)
            return;
        m_playing = playing;
        emit playingChanged(playing);
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [](QMediaPlayer::Error, const QString& message) {
        qInfo().noquote() << "MediaAudioPlayer.play: cannot play the voice message -" << message;
    });
}

MediaAudioPlayer::~MediaAudioPlayer() = default;

void MediaAudioPlayer::play()
{
    // At the end the position stays at the end; the next play starts the file again.
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        m_player->setPosition(0);
    m_player->play();
}

void MediaAudioPlayer::pause()
{
    m_player->pause();
}

bool MediaAudioPlayer::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}
