#include "TestRegistry.h"
#include "doubles/FakeAudioPlayer.h"
#include "doubles/ManualScheduler.h"
#include "inbox/thread/BubbleAudio.h"
#include "inbox/thread/MessageListController.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace TestMessageListControllerFile {
namespace {
constexpr qint64 baseTs = 1'772'700'000'000;

UnifiedMsgRow message(const QString& id, qint64 ts, const QString& body = QStringLiteral("hello"))
{
    UnifiedMsgRow row;
    row.id = id;
    row.direction = QStringLiteral("IN");
    row.body = body;
    row.platform = QStringLiteral("WHATSAPP");
    row.ts = ts;
    return row;
}

QList<UnifiedMsgRow> messages(int count)
{
    QList<UnifiedMsgRow> rows;
    for (int i = 0; i < count; ++i)
        rows << message(QStringLiteral("m%1").arg(i), baseTs + i * 600'000);
    return rows;
}

ContactRow contact(const QString& id, const QStringList& platforms = { QStringLiteral("WHATSAPP") })
{
    ContactRow row;
    row.id = id;
    row.name = QStringLiteral("Ana");
    row.platforms = platforms;
    return row;
}
} // namespace

class TestMessageListController final : public QObject
{
    Q_OBJECT

private slots:
    void jumpScrollsHighlightsAndClearsTheRequest()
    {
        ManualScheduler scheduler;
        MessageListController list(nullptr, scheduler);
        list.setContact(contact(QStringLiteral("c1")));
        list.setItems(ThreadBuilder::build(messages(10)));
        QSignalSpy center(&list, &MessageListController::scrollToCenterRequested);
        QSignalSpy cleared(&list, &MessageListController::jumpMsgIdChanged);
        QSignalSpy bottom(&list, &MessageListController::scrollToBottomRequested);

        list.setJumpMsgId(QStringLiteral("m3"));
        QCOMPARE(scheduler.pendingDelays(), QList<qint64> { MessageListController::jumpDelayMs });
        scheduler.advance(MessageListController::jumpDelayMs - 1);
        QCOMPARE(center.count(), 0);
        QVERIFY(!list.highlightId());
        QCOMPARE(list.jumpMsgId(), std::optional<QString>(QStringLiteral("m3")));

        scheduler.advance(1);
        QCOMPARE(center.count(), 1);
        QCOMPARE(center.at(0).at(0).toString(), QStringLiteral("m3"));
        QCOMPARE(list.highlightId(), std::optional<QString>(QStringLiteral("m3")));
        QCOMPARE(cleared.count(), 1);
        QVERIFY(!list.jumpMsgId());

        scheduler.advance(MessageListController::highlightMs - 1);
        QVERIFY(list.highlightId());
        scheduler.advance(1);
        QVERIFY(!list.highlightId());
        QCOMPARE(bottom.count(), 0);
    }

    void aLaterJumpKeepsItsHighlight()
    {
        ManualScheduler scheduler;
        MessageListController list(nullptr, scheduler);
        list.setItems(ThreadBuilder::build(messages(10)));
        list.setJumpMsgId(QStringLiteral("m1"));
        scheduler.advance(MessageListController::jumpDelayMs);
        scheduler.advance(1000);
        list.setJumpMsgId(QStringLiteral("m7"));
        scheduler.advance(MessageListController::jumpDelayMs);
        QCOMPARE(list.highlightId(), std::optional<QString>(QStringLiteral("m7")));
        // The first jump's clearing runs now and leaves the second highlight alone.
        scheduler.advance(MessageListController::highlightMs - 1000 - MessageListController::jumpDelayMs);
        QCOMPARE(list.highlightId(), std::optional<QString>(QStringLiteral("m7")));
        scheduler.advance(MessageListController::highlightMs);
        QVERIFY(!list.highlightId());
    }

    void jumpWaitsForTheMessageToArrive()
    {
        ManualScheduler scheduler;
        MessageListController list(nullptr, scheduler);
        QList<UnifiedMsgRow> rows = messages(5);
        list.setItems(ThreadBuilder::build(rows));
        QSignalSpy bottom(&list, &MessageListController::scrollToBottomRequested);
        QSignalSpy center(&list, &MessageListController::scrollToCenterRequested);

        list.setJumpMsgId(QStringLiteral("found-by-search"));
        QCOMPARE(scheduler.pendingCount(), 0);
        // New messages do not pull the view down while the jump waits.
        rows << message(QStringLiteral("m5"), baseTs + 10'000'000);
        list.setItems(ThreadBuilder::build(rows));
        QCOMPARE(bottom.count(), 0);
        QCOMPARE(scheduler.pendingCount(), 0);

        rows.prepend(message(QStringLiteral("found-by-search"), baseTs - 100'000));
        list.setItems(ThreadBuilder::build(rows));
        scheduler.advance(MessageListController::jumpDelayMs);
        QCOMPARE(center.count(), 1);
        QCOMPARE(center.at(0).at(0).toString(), QStringLiteral("found-by-search"));
        QVERIFY(!list.jumpMsgId());
        QCOMPARE(bottom.count(), 0);

        // A day separator is a jump target too.
        const QString day = list.items().first().identity();
        QVERIFY(day.startsWith(QStringLiteral("d:")));
        list.setJumpMsgId(day);
        scheduler.advance(MessageListController::jumpDelayMs);
        QCOMPARE(center.count(), 2);
    }

    void scrollsToTheNewestOnCountAndContactChanges()
    {
        ManualScheduler scheduler;
        MessageListController list(nullptr, scheduler);
        QSignalSpy bottom(&list, &MessageListController::scrollToBottomRequested);
        list.setContact(contact(QStringLiteral("c1")));
        QList<UnifiedMsgRow> rows = messages(3);
        list.setItems(ThreadBuilder::build(rows));
        QCOMPARE(bottom.count(), 1);
        QCOMPARE(bottom.last().at(0).toBool(), true);

        // A reaction changes content, not the count: no scroll.
        rows[1].reaction = QStringLiteral("\u2705");
        list.setItems(ThreadBuilder::build(rows));
        QCOMPARE(bottom.count(), 1);

        list.shown();
        QCOMPARE(bottom.count(), 2);
        QCOMPARE(bottom.last().at(0).toBool(), false);

        list.setContact(contact(QStringLiteral("c2")));
        QCOMPARE(bottom.count(), 3);
        QCOMPARE(bottom.last().at(0).toBool(), false);
        // The same contact with fresh data is no switch.
        ContactRow renamed = contact(QStringLiteral("c2"));
        renamed.unread = 4;
        list.setContact(renamed);
        QCOMPARE(bottom.count(), 3);
    }

    void loadOlderOnlyForWhatsAppWithOlderMessagesAndOncePerFourSeconds()
    {
        ManualScheduler scheduler;
        MessageListController list(nullptr, scheduler);
        list.setContact(contact(QStringLiteral("c1"), { QStringLiteral("TELEGRAM") }));
        list.setHasOlder(true);
        QVERIFY(!list.showsLoadOlder());
        QVERIFY(list.showsEmptyText());
        list.setContact(contact(QStringLiteral("c2"), { QStringLiteral("TELEGRAM"), QStringLiteral("WHATSAPP") }));
        QVERIFY(list.showsLoadOlder());
        list.setHasOlder(false);
        QVERIFY(!list.showsLoadOlder());
        list.setHasOlder(true);

        QSignalSpy requested(&list, &MessageListController::loadMoreRequested);
        list.loadOlder();
        list.loadOlder();
        QCOMPARE(requested.count(), 1);
        QVERIFY(list.loadingMore());
        // A contact switch does not reset the flag.
        list.setContact(contact(QStringLiteral("c3")));
        scheduler.advance(MessageListController::loadingMoreMs - 1);
        QVERIFY(list.loadingMore());
        scheduler.advance(1);
        QVERIFY(!list.loadingMore());
        list.loadOlder();
        QCOMPARE(requested.count(), 2);
    }

    void bubbleActionsBecomeRequests()
    {
        ManualScheduler scheduler;
        MessageListController list(nullptr, scheduler);
        QStringList log;
        connect(&list, &MessageListController::copyTextRequested, this,
                [&log](const QString& text) { log << QStringLiteral("copy [%1]").arg(text); });
        connect(&list, &MessageListController::deleteMessageRequested, this,
                [&log](const QString& id) { log << QStringLiteral("delete ") + id; });
        connect(&list, &MessageListController::forwardMessageRequested, this,
                [&log](const QString& target, const QString& text) {
                    log << QStringLiteral("forward %1 [%2]").arg(target, text);
                });
        connect(&list, &MessageListController::reactRequested, this,
                [&log](const QString& id, const QString& direction, const QString& channel, const QString& emoji) {
                    log << QStringLiteral("react %1 %2 %3 [%4]").arg(id, direction, channel, emoji);
                });

        UnifiedMsgRow text = message(QStringLiteral("wa:msg:7"), baseTs, QStringLiteral("line one\n\nline  two"));
        UnifiedMsgRow voice = message(QStringLiteral("wa:msg:8"), baseTs, QStringLiteral("[Audio]"));
        voice.mediaType = QStringLiteral("audio");
        voice.direction = QStringLiteral("OUT");
        list.copyMessage(text);
        list.copyMessage(voice);
        list.forwardMessage(text, QStringLiteral("contact-9"));
        list.deleteMessage(voice);
        list.react(voice, QStringLiteral("\U0001F64F"));
        list.react(voice, QString());
        QCOMPARE(log,
                 (QStringList { "copy [line one line two]", "copy [[Audio]]",
                                "forward contact-9 [line one\n\nline  two]", "delete wa:msg:8",
                                "react wa:msg:8 OUT WHATSAPP [\U0001F64F]", "react wa:msg:8 OUT WHATSAPP []" }));
    }

    void messagesReadInPartAreShownCopiedAndForwardedWhole()
    {
        ManualScheduler scheduler;
        MessageListController list(nullptr, scheduler);
        list.setContact(contact(QStringLiteral("c1")));
        QStringList log;
        connect(&list, &MessageListController::fullBodyRequested, this,
                [&log](const QString& id) { log << QStringLiteral("read ") + id; });
        connect(&list, &MessageListController::fullTextRequested, this, [&log](const QString& id, const QString& text) {
            log << QStringLiteral("show %1 [%2]").arg(id, text);
        });
        connect(&list, &MessageListController::copyTextRequested, this,
                [&log](const QString& text) { log << QStringLiteral("copy [%1]").arg(text); });
        connect(&list, &MessageListController::forwardMessageRequested, this,
                [&log](const QString& target, const QString& text) {
                    log << QStringLiteral("forward %1 [%2]").arg(target, text);
                });

        // A body the thread holds whole serves at once.
        const UnifiedMsgRow whole = message(QStringLiteral("m1"), baseTs, QStringLiteral("all of it"));
        list.showFullText(whole);
        QCOMPARE(log, QStringList { "show m1 [all of it]" });
        log.clear();

        // A cut one is read once, whatever waits for it, and every action then gets the whole text.
        UnifiedMsgRow cut = message(QStringLiteral("m2"), baseTs, QStringLiteral("the start"));
        cut.bodyCut = true;
        list.showFullText(cut);
        list.copyMessage(cut);
        list.forwardMessage(cut, QStringLiteral("c9"));
        QCOMPARE(log, QStringList { "read m2" });
        list.fullBodyRead(QStringLiteral("m1"), QStringLiteral("not asked for"));
        QCOMPARE(log, QStringList { "read m2" });
        list.fullBodyRead(QStringLiteral("m2"), QStringLiteral("the start\nand  the rest"));
        QCOMPARE(log,
                 (QStringList { "read m2", "show m2 [the start\nand  the rest]", "copy [the start and the rest]",
                                "forward c9 [the start\nand  the rest]" }));
        log.clear();

        // A body that cannot be read leaves the part the thread holds; one that arrives for another contact's
        // message does nothing.
        list.copyMessage(cut);
        list.fullBodyRead(QStringLiteral("m2"), std::nullopt);
        list.showFullText(cut);
        list.setContact(contact(QStringLiteral("c2")));
        list.fullBodyRead(QStringLiteral("m2"), QStringLiteral("late"));
        QCOMPARE(log, (QStringList { "read m2", "copy [the start]", "read m2" }));
    }

    void reactionsOnlyOnChannelsThatTakeThem_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("canReact");
        for (const char* channel : { "WHATSAPP", "DISCORD", "SLACK", "TELEGRAM" })
            QTest::newRow(channel) << channel << true;
        for (const char* channel : { "EMAIL", "LINKEDIN", "INSTAGRAM", "MESSENGER", "IMESSAGE", "SMS", "whatsapp" })
            QTest::newRow(channel) << channel << false;
    }

    void reactionsOnlyOnChannelsThatTakeThem()
    {
        QFETCH(QString, platform);
        QFETCH(bool, canReact);
        QCOMPARE(MessageListController::canReact(platform), canReact);
        QCOMPARE(MessageListController::quickEmojis(),
                 (QStringList { "\U0001F44D", "\u2764\uFE0F", "\U0001F602", "\U0001F62E", "\U0001F64F", "\u2705" }));
    }

    void voiceNotesKeepPlayingAcrossRebuildsUntilTheyLeave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("note.ogg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ManualScheduler scheduler;
        FakeAudioPlayers players;
        MessageListController list(nullptr, scheduler);
        list.setAudioPlayerFactory(players.factory());
        QList<UnifiedMsgRow> rows = messages(3);
        list.setItems(ThreadBuilder::build(rows));

        QPointer<BubbleAudio> audio = list.audioFor(QStringLiteral("m1"), path);
        audio->toggle();
        QVERIFY(audio->playing());
        rows << message(QStringLiteral("m3"), baseTs + 9'000'000);
        list.setItems(ThreadBuilder::build(rows));
        QCOMPARE(list.audioFor(QStringLiteral("m1"), path), audio.data());
        QVERIFY(audio->playing());

        rows.removeAt(1);
        list.setItems(ThreadBuilder::build(rows));
        QTRY_VERIFY(audio.isNull());
    }
};

PAVONET_TEST_CLASS(TestMessageListController)
} // namespace TestMessageListControllerFile
#include "TestMessageListController.moc"
