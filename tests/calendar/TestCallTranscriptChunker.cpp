#include "TestRegistry.h"

#include "base/Graphemes.h"
#include "calendar/CallTranscriptChunker.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
QString nonSpace(const QString& text)
{
    QString kept;
    for (QChar c : text) {
        if (!c.isSpace())
            kept += c;
    }
    return kept;
}
} // namespace

class TestCallTranscriptChunker : public QObject
{
    Q_OBJECT

private slots:
    void chunks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("segments");

        QTest::newRow("white space only") << QStringLiteral(" \n\t ") << 10 << QStringList();
        QTest::newRow("short text is itself, trimmed")
            << QStringLiteral("  Ann: hi \n") << 10 << QStringList { QStringLiteral("Ann: hi") };
        QTest::newRow("one line cut by sentences")
            << QStringLiteral("One two. Three four. Five six seven.") << 20
            << QStringList { QStringLiteral("One two. Three four."), QStringLiteral("Five six seven.") };
        QTest::newRow("turns packed with an empty line")
            << QStringLiteral("Ann: aaaa\nBob: bbbb\nCy: cccccccccc") << 21
            << QStringList { QStringLiteral("Ann: aaaa\n\nBob: bbbb"), QStringLiteral("Cy: cccccccccc") };
        QTest::newRow("clock time starts no turn")
            << QStringLiteral("Ann: aaaa\n10:30: bbbb\nBob: cc") << 21
            << QStringList { QStringLiteral("Ann: aaaa\n10:30: bbbb"), QStringLiteral("Bob: cc") };
        QTest::newRow("title with a full stop starts no turn")
            << QStringLiteral("Ann: aaaa\nDr. X: bbbb\nBob: cc") << 21
            << QStringList { QStringLiteral("Ann: aaaa\nDr. X: bbbb"), QStringLiteral("Bob: cc") };
        QTest::newRow("long sentence cut at spaces, long word hard cut")
            << QStringLiteral("aaaa bbbb cccc dddddddddddd") << 10
            << QStringList { QStringLiteral("aaaa bbbb"), QStringLiteral("cccc"), QStringLiteral("dddddddddd"),
                             QStringLiteral("dd") };
        QTest::newRow("ellipsis ends only after the last stop; digits keep a stop")
            << QStringLiteral("Wait... then 3.5 more. Go on now") << 22
            << QStringList { QStringLiteral("Wait... then 3.5 more."), QStringLiteral("Go on now") };
        QTest::newRow("CR LF does not split a turn")
            << QStringLiteral("Ann: aaaa\r\nBob: bbbb cccc") << 14
            << QStringList { QStringLiteral("Ann: aaaa\r\nBob:"), QStringLiteral("bbbb cccc") };
    }

    void chunks()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QStringList, segments);
        QCOMPARE(CallTranscriptChunker::chunks(text, limit), segments);
    }

    void turnsAtTheLimitPackOnlyWhenTheyFit()
    {
        const QString a = QStringLiteral("A: ") + QString(2996, QLatin1Char('a'));
        const QString b = QStringLiteral("B: ") + QString(2996, QLatin1Char('b'));
        const QString c = QStringLiteral("C: ") + QString(100, QLatin1Char('c'));
        QCOMPARE(Graphemes::count(a), 2999);
        QStringList packed = CallTranscriptChunker::chunks(a + "\n" + b + "\n" + c, 6000);
        QCOMPARE(packed.size(), 2);
        QCOMPARE(Graphemes::count(packed.first()), 6000);

        const QString a3 = a + QLatin1Char('a');
        const QString b3 = b + QLatin1Char('b');
        packed = CallTranscriptChunker::chunks(a3 + "\n" + b3 + "\n" + c, 6000);
        QCOMPARE(packed, (QStringList { a3, b3 + "\n\n" + c }));
    }

    void headOfSpeakerTurn()
    {
        const QString head48 = QString(47, QLatin1Char('x')) + QLatin1Char('y');
        const QString head49 = head48 + QLatin1Char('z');
        // A turn start splits the text before it; a line that is none stays inside the turn.
        QCOMPARE(CallTranscriptChunker::chunks(QStringLiteral("Ann: hello there\n") + head48 + ": hi", 60).size(), 2);
        QCOMPARE(CallTranscriptChunker::chunks(QStringLiteral("Ann: hello there\n") + head49 + ": hi", 80).size(), 1);
    }

    // Whatever the text, segments stay under the limit and keep every visible character once, in order.
    void segmentsKeepEveryCharacterUnderTheLimit()
    {
        QRandomGenerator random(7);
        const QStringList words { QStringLiteral("Ann:"),       QStringLiteral("ok."),
                                  QStringLiteral("\n"),         QStringLiteral("verylongwordwithoutbreaks"),
                                  QStringLiteral("3.5"),        QStringLiteral("déjà"),
                                  QStringLiteral("\U0001F44D"), QStringLiteral("why?"),
                                  QStringLiteral("\n\n"),       QStringLiteral("Bob:"),
                                  QStringLiteral("a") };
        for (int round = 0; round < 200; ++round) {
            QString text;
            const int n = random.bounded(1, 120);
            for (int i = 0; i < n; ++i)
                text += words.at(random.bounded(int(words.size()))) + QLatin1Char(' ');
            const int limit = random.bounded(5, 60);
            const QStringList segments = CallTranscriptChunker::chunks(text, limit);
            for (const QString& segment : segments)
                QVERIFY2(Graphemes::count(segment) <= limit, qPrintable(segment));
            QCOMPARE(nonSpace(segments.join(QString())), nonSpace(text));
        }
    }
};

PAVONET_TEST_CLASS(TestCallTranscriptChunker)
#include "TestCallTranscriptChunker.moc"
