#include "speech/SpeechReader.h"

#include "doubles/FakeSpeechSynthesizer.h"

#include "TestRegistry.h"

#include <QSignalSpy>
#include <QtTest>

using Voice = SpeechSynthesizer::Voice;
using Quality = SpeechSynthesizer::Quality;

class TestSpeechReader final : public QObject
{
    Q_OBJECT

private slots:
    void readsNormalisedTextSlowerAndBlankTextChangesNothing()
    {
        FakeSpeechSynthesizer synthesizer;
        SpeechReader reader(synthesizer);
        reader.speak(QStringLiteral("m1"), QStringLiteral("  Hello\n\n  world \t"));
        QCOMPARE(synthesizer.spoken.size(), 1);
        QCOMPARE(synthesizer.spoken.first().text, QStringLiteral("Hello world"));
        QCOMPARE(synthesizer.spoken.first().rate, 0.9);
        QVERIFY(reader.isSpeaking(QStringLiteral("m1")));

        reader.speak(QStringLiteral("m2"), QStringLiteral(" \n  "));
        QCOMPARE(synthesizer.spoken.size(), 1);
        QCOMPARE(synthesizer.stops, 0);
        QCOMPARE(reader.speakingId(), std::optional(QStringLiteral("m1")));

        synthesizer.finishCurrent();
        QCOMPARE(reader.speakingId(), std::nullopt);
        QVERIFY(!reader.isSpeaking(QStringLiteral("m1")));
    }

    void lateEndOfACutOffItemKeepsTheNewOnesStopControl()
    {
        FakeSpeechSynthesizer synthesizer;
        SpeechReader reader(synthesizer);
        reader.speak(QStringLiteral("a"), QStringLiteral("first"));
        // The reader connected first, so it has handled a's cancellation by the time the spy sees it.
        QSignalSpy cancelled(&synthesizer, &SpeechSynthesizer::cancelled);
        reader.speak(QStringLiteral("b"), QStringLiteral("second"));
        QCOMPARE(synthesizer.stops, 1);
        QTRY_COMPARE(cancelled.size(), 1);
        QVERIFY(reader.isSpeaking(QStringLiteral("b")));
        QVERIFY(!reader.isSpeaking(QStringLiteral("a")));

        reader.toggle(QStringLiteral("b"), QStringLiteral("second"));
        QCOMPARE(reader.speakingId(), std::nullopt);
        QCOMPARE(synthesizer.spoken.size(), 2);
        reader.toggle(QStringLiteral("b"), QStringLiteral("second"));
        QCOMPARE(synthesizer.spoken.size(), 3);
    }

    void voiceIsAmericanEnglishOfTheBestQuality_data()
    {
        QTest::addColumn<QList<Voice>>("voices");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("none") << QList<Voice> {} << QString();
        QTest::newRow("enhanced over plain")
            << QList<Voice> { { "plain", "en-US", Quality::Default }, { "better", "en-US", Quality::Enhanced } }
            << QStringLiteral("better");
        QTest::newRow("premium British is not American")
            << QList<Voice> { { "british", "en-GB", Quality::Premium }, { "plain", "en-US", Quality::Default } }
            << QStringLiteral("plain");
        QTest::newRow("premium first") << QList<Voice> { { "better", "en-US", Quality::Enhanced },
                                                         { "best", "en-US", Quality::Premium } }
                                       << QStringLiteral("best");
        // The desktop's speech engine names American English by language alone, or with an underscore.
        QTest::newRow("bare en") << QList<Voice> { { "british", "en-GB", Quality::Premium },
                                                   { "desktop", "en", Quality::Default } }
                                 << QStringLiteral("desktop");
        QTest::newRow("underscore") << QList<Voice> { { "desktop", "en_US", Quality::Default } }
                                    << QStringLiteral("desktop");
    }
    void voiceIsAmericanEnglishOfTheBestQuality()
    {
        QFETCH(QList<Voice>, voices);
        QFETCH(QString, chosen);
        FakeSpeechSynthesizer synthesizer;
        synthesizer.installed = voices;
        SpeechReader reader(synthesizer);
        reader.speak(QStringLiteral("m"), QStringLiteral("text"));
        QCOMPARE(synthesizer.spoken.first().voice, chosen);
    }
};

PAVONET_TEST_CLASS(TestSpeechReader)
#include "TestSpeechReader.moc"
