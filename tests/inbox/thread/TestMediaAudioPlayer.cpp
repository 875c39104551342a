#include "TestRegistry.h"
#include "doubles/RequiredTool.h"
#include "inbox/thread/MediaAudioPlayer.h"

#include <QMediaPlayer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The real player on a real file: WhatsApp voice messages are Ogg/Opus.
class TestMediaAudioPlayer final : public QObject
{
    Q_OBJECT

private slots:
    void playsAnOggOpusVoiceMessageToItsEnd()
    {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty())
            PAVONET_SKIP_WITHOUT_TOOL("ffmpeg is not installed: no Ogg/Opus file to play");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("voice.ogg"));
        QProcess encode;
        encode.start(ffmpeg,
                     { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=440:duration=0.6"), QStringLiteral("-c:a"),
                       QStringLiteral("libopus"), QStringLiteral("-b:a"), QStringLiteral("24k"), path });
        QVERIFY(encode.waitForFinished(TestWait::timeoutMs));
        if (encode.exitCode() != 0)
            PAVONET_SKIP_WITHOUT_TOOL("ffmpeg has no Opus encoder here");

        std::unique_ptr<AudioPlayer> player = MediaAudioPlayer::create(path);
        QVERIFY(player);
        auto* media = static_cast<MediaAudioPlayer*>(player.get())->mediaPlayer();
        QSignalSpy playing(player.get(), &AudioPlayer::playingChanged);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(media->mediaStatus() != QMediaPlayer::LoadingMedia, TestWait::timeoutMs);
        if (media->error() != QMediaPlayer::NoError)
            PAVONET_SKIP_WITHOUT_TOOL(qPrintable(QStringLiteral("no audio back-end here: ") + media->errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(playing.count() >= 1, TestWait::timeoutMs);
        QCOMPARE(playing.first().at(0).toBool(), true);
        QVERIFY(media->duration() > 0);
        // It stops by itself at the end.
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), TestWait::timeoutMs);
        QCOMPARE(playing.last().at(0).toBool(), false);
        QCOMPARE(media->error(), QMediaPlayer::NoError);
    }

    void aMissingFileMakesNoPlayer()
    {
        QTemporaryDir dir;
        QVERIFY(!MediaAudioPlayer::create(dir.filePath(QStringLiteral("gone.ogg"))));
        QVERIFY(!MediaAudioPlayer::create(dir.path()));
    }
};

PAVONET_TEST_CLASS(TestMediaAudioPlayer)
#include "TestMediaAudioPlayer.moc"
