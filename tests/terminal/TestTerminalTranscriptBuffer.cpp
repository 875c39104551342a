#include "terminal/TerminalTranscriptBuffer.h"

#include "TestRegistry.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestTerminalTranscriptBuffer final : public QObject
{
    Q_OBJECT

private slots:
    // Masking sees the whole record before the window is cut, and the window starts at a line: a cut inside the
    // command or the name would leave a bare value the rules no longer know.
    void windowIsMaskedWholeThenStartsAtALine_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("characters");
        QTest::addColumn<QString>("window");

        const QString mysql = u"$ mysql -u root -pSup3rS3cret123 app\nok"_s;
        // The raw window would start at "-pSup3rS3cret123" without "mysql" before it.
        QTest::newRow("cut inside a glued password") << mysql << 22 << u"ot -p[redacted] app\nok"_s;
        QTest::newRow("window holds the line") << mysql << 100 << u"$ mysql -u root -p[redacted] app\nok"_s;
        QTest::newRow("cut between a name and its value")
            << u"before\nexport DB_PASSWORD=hunter2hunter2\nafter"_s << 20 << u"ORD=[redacted]\nafter"_s;
        QTest::newRow("cut at a line start kept") << u"one\ntwo\nthree"_s << 9 << u"two\nthree"_s;
        QTest::newRow("cut inside a shorter line starts at the next")
            << u"first line\nsecond\nthird"_s << 14 << u"second\nthird"_s;
        // One line longer than the window: cut inside it, after masking.
        QTest::newRow("long last line") << u"x DB_PASSWORD=hunter2hunter2 "_s + u"y"_s.repeated(40) << 45
                                        << u"ted] "_s + u"y"_s.repeated(40);
        // Starting after it would leave the prompt alone.
        QTest::newRow("long line before the prompt") << u"$ ./build\n"_s + u"x"_s.repeated(80)
                + u" PASSWORD=hunter2hunter2 "_s + u"y"_s.repeated(20)
                + u"\nme@vm:~$ "_s << 50 << u"PASSWORD=[redacted] "_s + u"y"_s.repeated(20) + u"\nme@vm:~$"_s;
    }

    void windowIsMaskedWholeThenStartsAtALine()
    {
        QFETCH(QString, record);
        QFETCH(int, characters);
        QFETCH(QString, window);
        QCOMPARE(TerminalTranscriptBuffer::maskedTail(record, characters), window);
        TerminalTranscriptBuffer buffer;
        buffer.append(record);
        QCOMPARE(buffer.maskedSnapshot(characters), window);
    }

    // A terminal that goes leaves what it showed before the next one's lines.
    void followedTerminalsFollowEachOther()
    {
        TerminalTranscriptBuffer buffer;
        QString shown = u"first shell"_s;
        buffer.follow([&shown](qsizetype) { return shown; });
        QCOMPARE(buffer.snapshot(0), u"first shell"_s);
        shown = u"first shell\nmore"_s;
        QCOMPARE(buffer.snapshot(0), u"first shell\nmore"_s);
        buffer.follow([](qsizetype) { return u"second"_s; });
        shown = u"changed after it was let go"_s;
        QCOMPARE(buffer.snapshot(0), u"first shell\nmore\nsecond"_s);
        buffer.follow({});
        QCOMPARE(buffer.snapshot(0), u"first shell\nmore\nsecond"_s);
    }

    void keepsTheLastCodeUnitsFromAGraphemeBoundary_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::newRow("ascii") << u"x"_s;
        QTest::newRow("crlf") << u"a\r\n"_s;
        QTest::newRow("combining mark") << u"e\u0301"_s;
        QTest::newRow("emoji with modifier") << u"\U0001F44D\U0001F3FD"_s;
    }

    void keepsTheLastCodeUnitsFromAGraphemeBoundary()
    {
        QFETCH(QString, unit);
        TerminalTranscriptBuffer buffer;
        buffer.append(u"START"_s);
        for (int i = 0; i < 30; ++i)
            buffer.append(unit.repeated(1000));
        buffer.append(u"END!"_s);
        const QString kept = buffer.snapshot(100000);
        QVERIFY(kept.size() <= TerminalTranscriptBuffer::maxCharacters);
        QCOMPARE(kept, unit.repeated((TerminalTranscriptBuffer::maxCharacters - 4) / unit.size()) + u"END!"_s);
    }

    void oneLetterWithAFloodOfMarksStaysBounded()
    {
        TerminalTranscriptBuffer buffer;
        const QString flood = u"ab"_s + QString(100000, QChar(0x0301));
        buffer.follow([&flood](qsizetype) { return flood; });
        const QString kept = buffer.snapshot(100000);
        QCOMPARE(kept.size(), TerminalTranscriptBuffer::maxCharacters);
        QCOMPARE(kept, QString(TerminalTranscriptBuffer::maxCharacters, QChar(0x0301)));
    }

    void snapshotHasAFloorAndIsTrimmed()
    {
        TerminalTranscriptBuffer buffer;
        buffer.append(u"\n\n  "_s);
        QCOMPARE(buffer.snapshot(160), QString());
        buffer.append(u"first\n\nsecond\n\n"_s);
        QCOMPARE(buffer.snapshot(160), u"first\n\nsecond"_s);
        buffer.append(u"y"_s.repeated(2000));
        QCOMPARE(buffer.snapshot(160), u"y"_s.repeated(500));
        QCOMPARE(buffer.snapshot(900), u"y"_s.repeated(900));
    }
};

PAVONET_TEST_CLASS(TestTerminalTranscriptBuffer)
#include "TestTerminalTranscriptBuffer.moc"
