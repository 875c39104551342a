#include "TestRegistry.h"
#include "doubles/FakeAudioPlayer.h"
#include "inbox/thread/AudioBubble.h"
#include "inbox/thread/BubbleAudio.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestBubbleAudio final : public QObject
{
    Q_OBJECT

private slots:
    void playPausesResumesAndPlaysAgainAfterTheEnd()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("voice.ogg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        FakeAudioPlayers players;
        BubbleAudio audio(path, players.factory());
        AudioBubble bubble(false, std::nullopt, &audio, 340);
        QCOMPARE(bubble.playSymbol(), QStringLiteral("play.circle.fill"));

        bubble.playButton()->click();
        QVERIFY(audio.playing());
        QCOMPARE(bubble.playSymbol(), QStringLiteral("pause.circle.fill"));
        bubble.playButton()->click();
        QVERIFY(!audio.playing());
        bubble.playButton()->click();
        QVERIFY(audio.playing());

        // The end of the file stops it; the next press plays with the same player.
        QCOMPARE(players.made.size(), 1);
        FakeAudioPlayer* player = players.made.first();
        player->finish();
        QVERIFY(!audio.playing());
        QCOMPARE(bubble.playSymbol(), QStringLiteral("play.circle.fill"));
        audio.toggle();
        QVERIFY(audio.playing());
        QCOMPARE(players.made.size(), 1);
        QCOMPARE(player->plays, 3);
        QCOMPARE(player->pauses, 1);
    }

    void aFileThatCannotOpenStaysStoppedAndIsTriedAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("later.ogg"));
        FakeAudioPlayers players;
        BubbleAudio audio(path, players.factory());
        QSignalSpy changed(&audio, &BubbleAudio::playingChanged);
        audio.toggle();
        QVERIFY(!audio.playing());
        QCOMPARE(changed.count(), 0);

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        audio.toggle();
        QVERIFY(audio.playing());
        QCOMPARE(players.requested, (QStringList { path, path }));
    }

    void transcriptShowsCleanedAndBlankOnesDoNot_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("shown");
        QTest::newRow("runs of blanks, tabs and line breaks") << " see\tyou \n\n at  ten "
                                                              << "see you at ten";
        QTest::newRow("only white space") << " \n\t "
                                          << "";
        QTest::newRow("none") << ""
                              << "";
    }

    void transcriptShowsCleanedAndBlankOnesDoNot()
    {
        QFETCH(QString, transcript);
        QFETCH(QString, shown);
        const std::optional<QString> stored
            = QTest::currentDataTag() == QByteArray("none") ? std::nullopt : std::optional<QString>(transcript);
        AudioBubble bubble(true, stored, nullptr, 340);
        auto* text = bubble.findChild<QLabel*>(QStringLiteral("transcript"));
        auto* transcribe = bubble.findChild<QAbstractButton*>(QStringLiteral("transcribe"));
        if (shown.isEmpty()) {
            QVERIFY(!text);
            // On-device transcription comes later: the control is there, disabled.
            QVERIFY(transcribe);
            QVERIFY(!transcribe->isEnabled());
        } else {
            QVERIFY(text);
            QCOMPARE(text->text(), shown);
            QVERIFY(!transcribe);
        }
    }
};

PAVONET_TEST_CLASS(TestBubbleAudio)
#include "TestBubbleAudio.moc"
