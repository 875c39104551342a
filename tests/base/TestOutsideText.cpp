#include "base/OutsideText.h"

#include "TestRegistry.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestOutsideText final : public QObject
{
    Q_OBJECT

private slots:
    void bidiAndControlCharactersCannotReachALabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addRow("plain") << u"Payroll \u00B7 March"_s << u"Payroll \u00B7 March"_s;
        QTest::addRow("right-to-left override") << u"\u202Eevil\u202C"_s << u"evil"_s;
        QTest::addRow("embeddings, isolates and marks")
            << u"a\u202Ab\u202Bc\u2066d\u2067e\u2068f\u2069g\u200Eh\u200Fi\u061Cj"_s << u"abcdefghij"_s;
        QTest::addRow("line breaks and escapes")
            << u"one\ntwo\r\x1b[31mred\x7f\u0085\u2028x"_s << u"one two  [31mred   x"_s;
        // Right-to-left letters themselves stay: only the controls that reorder go.
        QTest::addRow("hebrew") << u"\u05E9\u05DC\u05D5\u05DD"_s << u"\u05E9\u05DC\u05D5\u05DD"_s;
    }

    void bidiAndControlCharactersCannotReachALabel()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(OutsideText::line(text), shown);
    }

    void tooltipLinesBreakWhatWouldRunOffTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lines");
        QTest::newRow("short") << u"Alpha"_s << u"Alpha"_s;
        QTest::newRow("at a blank") << u"aaaa bbbb cccc"_s << u"aaaa\nbbbb\ncccc"_s;
        QTest::newRow("no blank") << u"abcdefghij"_s << u"abcde\nfghij"_s;
        QTest::newRow("kept line breaks") << u"ab\nabcdefg"_s << u"ab\nabcde\nfg"_s;
        // The fifth character would be the first half of the emoji: the line ends before it.
        QTest::newRow("surrogate pair") << u"abcd\U0001F680x"_s << u"abcd\n\U0001F680x"_s;
    }

    void tooltipLinesBreakWhatWouldRunOffTheScreen()
    {
        QFETCH(QString, text);
        QFETCH(QString, lines);
        QCOMPARE(OutsideText::tooltipLines(text, 5), lines);
    }

    void aLongLineIsBoundedBeforeItIsFlattened()
    {
        const QString long_ = u"\u202E"_s + QString(5000, u'x');
        const QString shown = OutsideText::line(long_, 100);
        QVERIFY(shown.size() <= 101);
        QVERIFY(!shown.contains(QChar(0x202E)));
        QVERIFY(shown.endsWith(QChar(0x2026)));
    }
};

PAVONET_TEST_CLASS(TestOutsideText)
#include "TestOutsideText.moc"
