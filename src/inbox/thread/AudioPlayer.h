#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Plays one audio file. Created for a file that can be read; play resumes where pause left off, and play after the
// end starts again from the beginning. GUI thread; play and pause return at once.
class AudioPlayer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AudioPlayer() override = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;

signals:
    // Playback started or stopped, also by itself: the end of the file, or a file that turned out not to play.
    void playingChanged(bool playing);
};

// Makes the player for a file; nothing when the file is missing or unreadable.
using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>(const QString& path)>;
