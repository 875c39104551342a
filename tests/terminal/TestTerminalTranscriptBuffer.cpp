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
    void cleanDropsControlSequences_data()
    {
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<QString>("cleaned");

        QTest::newRow("colour and reset") << u"\x1b[1;32mok \x1b[0m\n"_s << u"ok \n"_s;
        QTest::newRow("bell") << u"done\x07"_s << u"done"_s;
        QTest::newRow("backspace dropped, DEL kept") << u"ab\x08\x7f"_s << u"ab\x7f"_s;
        QTest::newRow("NUL") << u"a\0b"_s << u"ab"_s;
        QTest::newRow("CR, LF and tab stay") << u"a\r\n\tb"_s << u"a\r\n\tb"_s;
        QTest::newRow("sequence ending in ~") << u"x\x1b[3~y"_s << u"xy"_s;
        QTest::newRow("unfinished at the end") << u"text\x1b[1;3"_s << u"text"_s;
        QTest::newRow("tail of a split sequence") << u"[0mafter"_s << u"[0mafter"_s;
        // Only up to the title's first letter goes; the BEL at its end is dropped too.
        QTest::newRow("window title") << u"\x1b]0;my title\x07$ "_s << u"y title$ "_s;
        QTest::newRow("letter of another script ends it") << u"\x1b[\u0436rest"_s << u"rest"_s;
        QTest::newRow("a line wrapped by the line editor goes on")
            << u"ghp_R8x2Lq9ZtY4mW7vB \r3nK6pH \r\n"_s << u"ghp_R8x2Lq9ZtY4mW7vB3nK6pH \r\n"_s;
        QTest::newRow("progress written over") << u"50%\r60%"_s << u"50%\r60%"_s;
    }

    void cleanDropsControlSequences()
    {
        QFETCH(QString, chunk);
        QFETCH(QString, cleaned);
        QCOMPARE(TerminalTranscriptBuffer::clean(chunk), cleaned);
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
        buffer.record("ab");
        const QByteArray mark = QStringLiteral("\u0301").toUtf8();
        for (int i = 0; i < 64; ++i)
            buffer.record(mark.repeated(8192));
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

    void recordLeavesOutChunksThatAreNotUtf8()
    {
        TerminalTranscriptBuffer buffer;
        buffer.record("before \x1b[31m");
        buffer.record("\xc3"); // the first half of é
        buffer.record("\xa9 after");
        buffer.record("\xe2\x9c\x93 ok");
        QCOMPARE(buffer.snapshot(0), u"before \u2713 ok"_s);
    }
};

PAVONET_TEST_CLASS(TestTerminalTranscriptBuffer)
#include "TestTerminalTranscriptBuffer.moc"
