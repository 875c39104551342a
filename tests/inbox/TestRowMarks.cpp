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
    void channelSymbols_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("listGlyph");
        QTest::addColumn<QString>("markSymbol");
        QTest::newRow("LinkedIn") << u"LINKEDIN"_s << u"briefcase.fill"_s << u"briefcase.fill"_s;
        QTest::newRow("e-mail") << u"EMAIL"_s << u"envelope.fill"_s << u"envelope.fill"_s;
        QTest::newRow("Gmail counts as e-mail") << u"GMAIL"_s << u"envelope.fill"_s << u"envelope.fill"_s;
        QTest::newRow("Telegram") << u"TELEGRAM"_s << u"paperplane.fill"_s << u"paperplane.fill"_s;
        QTest::newRow("Instagram") << u"INSTAGRAM"_s << u"camera.fill"_s << u"camera.fill"_s;
        QTest::newRow("Messenger") << u"MESSENGER"_s << u"bubble.left.fill"_s << u"bubble.left.fill"_s;
        QTest::newRow("iMessage") << u"IMESSAGE"_s << u"message.fill"_s << u"message.fill"_s;
        QTest::newRow("WhatsApp differs in the two lookups")
            << u"WHATSAPP"_s << u"message.fill"_s << u"bubble.left.fill"_s;
        QTest::newRow("WhatsApp in lower case") << u"whatsapp"_s << u"message.fill"_s << u"bubble.left.fill"_s;
        QTest::newRow("Discord") << u"DISCORD"_s << u"bubble.left.and.bubble.right.fill"_s
                                 << u"bubble.left.and.bubble.right.fill"_s;
        QTest::newRow("Slack, mixed case") << u"Slack"_s << u"number.square.fill"_s << u"number.square.fill"_s;
        QTest::newRow("SMS falls back") << u"SMS"_s << u"bubble.left.fill"_s << u"bubble.left.fill"_s;
        QTest::newRow("unknown falls back") << u"FAX"_s << u"bubble.left.fill"_s << u"bubble.left.fill"_s;
    }

    void channelSymbols()
    {
        QFETCH(QString, channel);
        QFETCH(QString, listGlyph);
        QFETCH(QString, markSymbol);
        // Only the first platform decides the list glyph.
        QCOMPARE(RowMarks::channelListGlyph({ channel, u"EMAIL"_s }), listGlyph);
        QCOMPARE(RowMarks::channelMarkSymbol(channel), markSymbol);
    }

    void contactWithoutPlatformsGetsTheBubble() { QCOMPARE(RowMarks::channelListGlyph({}), u"bubble.left.fill"_s); }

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
