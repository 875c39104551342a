#include "inbox/thread/AudioBubble.h"

#include "inbox/thread/ReadAloudButton.h"
#include "speech/SpeechReader.h"

#include "doubles/FakeSpeechSynthesizer.h"

#include "TestRegistry.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

namespace TestAudioBubbleFile {
using Kind = AudioTranscriptionState::Kind;

class TestAudioBubble final : public QObject
{
    Q_OBJECT

private slots:
    void controlFollowsTheTranscriptionState_data()
    {
        QTest::addColumn<AudioTranscriptionState>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("runs");
        QTest::newRow("idle") << AudioTranscriptionState {} << QString() << "transcribe"
                              << "transcribe";
        QTest::newRow("loading") << AudioTranscriptionState { Kind::Loading, {}, {}, 0.42 }
                                 << "Transcribing locally... 42%"
                                 << "cancelTranscription"
                                 << "cancel";
        QTest::newRow("missing model") << AudioTranscriptionState { Kind::MissingModel,
                                                                    {},
                                                                    SpeechModelSpec::builtIn(),
                                                                    0 }
                                       << SpeechModelSpec::builtIn().displayName + " unavailable"
                                       << "openSettings" << QString();
        QTest::newRow("error") << AudioTranscriptionState { Kind::Error,
                                                            "No speech was detected in that audio.",
                                                            {},
                                                            0 }
                               << "No speech was detected in that audio."
                               << "retryTranscription"
                               << "transcribe";
    }
    void controlFollowsTheTranscriptionState()
    {
        QFETCH(AudioTranscriptionState, state);
        QFETCH(QString, label);
        QFETCH(QString, button);
        QFETCH(QString, runs);
        QStringList ran;
        AudioBubble::Speech speech;
        speech.state = state;
        speech.transcribe = [&ran] { ran << "transcribe"; };
        speech.cancel = [&ran] { ran << "cancel"; };
        AudioBubble bubble(false, std::nullopt, nullptr, 300, nullptr, speech);
        if (!label.isEmpty()) {
            QStringList texts;
            for (QLabel* l : bubble.findChildren<QLabel*>())
                texts << l->text();
            QVERIFY2(texts.contains(label), qPrintable(texts.join('|')));
        }
        auto* action = bubble.findChild<QToolButton*>(button);
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        if (!runs.isEmpty()) {
            action->click();
            QCOMPARE(ran, QStringList { runs });
        }
    }

    void storedTranscriptWinsAndIsReadUnderTheFileId()
    {
        FakeSpeechSynthesizer synthesizer;
        SpeechReader reader(synthesizer);
        AudioBubble::Speech speech;
        speech.reader = &reader;
        speech.path = "/media/note.ogg";
        speech.state = { Kind::Error, "old failure", {}, 0 };
        AudioBubble bubble(true, QString(" call  me\n back "), nullptr, 300, nullptr, speech);
        QVERIFY(!bubble.findChild<QWidget*>("transcriptControl"));
        auto* readAloud = bubble.findChild<ReadAloudButton*>("transcriptReadAloud");
        QVERIFY(readAloud);
        readAloud->click();
        QCOMPARE(synthesizer.spoken.last().text, QStringLiteral("call me back"));
        QCOMPARE(reader.speakingId(), std::optional<QString>("audio:/media/note.ogg"));
        QCOMPARE(readAloud->symbol(), QStringLiteral("stop.fill"));
        readAloud->click();
        QCOMPARE(readAloud->symbol(), QStringLiteral("speaker.wave.2.fill"));
    }
};

PAVONET_TEST_CLASS(TestAudioBubble)
} // namespace TestAudioBubbleFile
#include "TestAudioBubble.moc"
