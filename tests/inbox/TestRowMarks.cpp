#include "inbox/RowMarks.h"

#include "db/MessageRows.h"

#include "TestRegistry.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestRowMarks final : public QObject
{
    Q_OBJECT

private slots:
    void unreadBadgeIsNeverCapped()
    {
        QCOMPARE(RowMarks::unreadBadgeText(150), u"150"_s);
        QCOMPARE(RowMarks::unreadBadgeText(123456789012LL), u"123456789012"_s);
    }

    void markReadButtonFollowsUnread()
    {
        QCOMPARE(RowMarks::markReadSymbol(150), u"checkmark.circle"_s);
        QCOMPARE(RowMarks::markReadTooltip(150), u"Mark read"_s);
        QCOMPARE(RowMarks::markReadSymbol(0), u"circle"_s);
        QCOMPARE(RowMarks::markReadTooltip(0), u"Already read"_s);
    }

    void previewFallsBackWhenEmpty()
    {
        QCOMPARE(RowMarks::preview(QString()), u"No messages yet"_s);
        QCOMPARE(RowMarks::preview(u"See you"_s), u"See you"_s);
    }

    void messageHitLine_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("snippet");
        QTest::addColumn<QString>("line");
        QTest::newRow("sent, two lines") << u"OUT"_s << u"first\nsecond"_s << u"You: first second"_s;
        QTest::newRow("direction is case-sensitive") << u"out"_s << u"first\nsecond"_s << u"first second"_s;
        QTest::newRow("received") << u"IN"_s << u"hello"_s << u"hello"_s;
        QTest::newRow("each line feed is one space") << u"IN"_s << u"a\n\nb"_s << u"a  b"_s;
    }

    void messageHitLine()
    {
        QFETCH(QString, direction);
        QFETCH(QString, snippet);
        QFETCH(QString, line);
        MessageHit hit;
        hit.direction = direction;
        hit.snippet = snippet;
        QCOMPARE(RowMarks::messageHitLine(hit), line);
    }
};

PAVONET_TEST_CLASS(TestRowMarks)
#include "TestRowMarks.moc"
