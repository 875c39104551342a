#include "engines/EngineLineSplitter.h"

#include "TestRegistry.h"

#include <QtTest>

namespace {
// Noise, a CRLF line, two-, three- and four-byte characters, an empty line and an unfinished last line.
const QByteArray fixture = "engine booting\n"
                           "@@PAVONET@@{\"type\":\"log\",\"msg\":\"caf\xC3\xA9\"}\r\n"
                           "\n"
                           "x @@PAVONET@@{\"type\":\"message\",\"body\":\"\xE2\x82\xAC \xF0\x9F\x98\x80\"}\n"
                           "unfinished \xC3";
const QList<QByteArray> fixtureLines = {
    "engine booting",
    "@@PAVONET@@{\"type\":\"log\",\"msg\":\"caf\xC3\xA9\"}\r",
    "",
    "x @@PAVONET@@{\"type\":\"message\",\"body\":\"\xE2\x82\xAC \xF0\x9F\x98\x80\"}",
};
} // namespace

class TestEngineLineSplitter final : public QObject
{
    Q_OBJECT

private slots:
    void splitAtEveryByteGivesTheSameLines()
    {
        for (qsizetype cut = 0; cut <= fixture.size(); ++cut) {
            EngineLineSplitter splitter;
            QList<QByteArray> lines = splitter.feed(QByteArrayView(fixture).first(cut));
            lines += splitter.feed(QByteArrayView(fixture).sliced(cut));
            QVERIFY2(lines == fixtureLines, qPrintable(QStringLiteral("cut at byte %1").arg(cut)));
            QCOMPARE(splitter.pendingBytes(), qsizetype(strlen("unfinished \xC3")));
        }
    }

    void byteByByteFeedingLosesNothing()
    {
        EngineLineSplitter splitter;
        QList<QByteArray> lines;
        for (const char byte : fixture)
            lines += splitter.feed(QByteArrayView(&byte, 1));
        QCOMPARE(lines, fixtureLines);
        QCOMPARE(QString::fromUtf8(lines.at(3)).count(QChar(0x20AC)), 1);
    }

    void overLongLineIsDroppedUpToItsLineFeed_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("dropped");
        QTest::newRow("at the limit") << QList<QByteArray> { "12345678\nnext\n" }
                                      << QList<QByteArray> { "12345678", "next" } << 0;
        QTest::newRow("one over in one chunk")
            << QList<QByteArray> { "123456789\nnext\n" } << QList<QByteArray> { "next" } << 1;
        QTest::newRow("grows over several chunks")
            << QList<QByteArray> { "before\n1234", "5678", "9abc", "def\nafter\n" }
            << QList<QByteArray> { "before", "after" } << 1;
        QTest::newRow("two long lines") << QList<QByteArray> { "123456789\n", "abcdefghij\nok\n" }
                                        << QList<QByteArray> { "ok" } << 2;
    }

    void overLongLineIsDroppedUpToItsLineFeed()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(int, dropped);
        EngineLineSplitter splitter(8);
        QList<QByteArray> got;
        for (const QByteArray& chunk : chunks)
            got += splitter.feed(chunk);
        QCOMPARE(got, lines);
        QCOMPARE(splitter.takeDroppedLines(), dropped);
        QCOMPARE(splitter.takeDroppedLines(), 0);
        QCOMPARE(splitter.pendingBytes(), qsizetype(0));
    }
};

PAVONET_TEST_CLASS(TestEngineLineSplitter)
#include "TestEngineLineSplitter.moc"
