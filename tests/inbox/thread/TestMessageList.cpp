#include "TestRegistry.h"
#include "db/LocalDB.h"
#include "doubles/FakeSecretStore.h"
#include "doubles/ManualScheduler.h"
#include "doubles/TempDatabase.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "inbox/thread/AudioTranscriptions.h"
#include "inbox/thread/MediaBubble.h"
#include "inbox/thread/MediaStatusLine.h"
#include "inbox/thread/MessageList.h"
#include "inbox/thread/MessageListController.h"
#include "inbox/thread/MessageTextViewer.h"
#include "inbox/thread/UnifiedBubble.h"
#include "speech/SpeechModelManager.h"
#include "speech/SpeechModelStore.h"
#include "speech/TranscriptionService.h"

#include "doubles/FakeSpeechRecognizer.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace TestMessageListFile {
namespace {
constexpr qint64 baseTs = 1'772'700'000'000;

UnifiedMsgRow message(int i)
{
    UnifiedMsgRow row;
    row.id = QStringLiteral("m%1").arg(i);
    row.direction = i % 3 ? QStringLiteral("IN") : QStringLiteral("OUT");
    row.body = i % 5 ? QStringLiteral("message number %1").arg(i)
                     : QStringLiteral("a longer message that wraps over a few lines in a narrow thread, number %1 of "
                                      "the conversation")
                           .arg(i);
    row.platform = QStringLiteral("WHATSAPP");
    row.ts = baseTs + qint64(i) * 200'000;
    return row;
}

QList<UnifiedMsgRow> messages(int count)
{
    QList<UnifiedMsgRow> rows;
    for (int i = 0; i < count; ++i)
        rows << message(i);
    return rows;
}

ContactRow contact(const QStringList& platforms = { QStringLiteral("WHATSAPP") })
{
    ContactRow row;
    row.id = QStringLiteral("c1");
    row.name = QStringLiteral("Ana");
    row.platforms = platforms;
    return row;
}

// The part of the content the list shows.
bool isOnScreen(const MessageList& list, const QString& identity)
{
    const int top = list.rowTop(identity);
    const int scroll = list.verticalScrollBar()->value();
    return top >= scroll && top < scroll + list.viewport()->height();
}

UnifiedBubble* bubbleOf(const MessageList& list, const QString& id)
{
    return qobject_cast<UnifiedBubble*>(list.rowWidget(id));
}

// The message's bubble is made and lies whole inside the visible part.
bool isWhollyShown(const MessageList& list, const QString& id)
{
    const QWidget* bubble = list.rowWidget(id);
    return bubble && bubble->isVisible() && bubble->geometry().top() >= 0
        && bubble->geometry().bottom() < list.viewport()->height();
}

ContactRow target(const QString& id, const QString& name)
{
    ContactRow row;
    row.id = id;
    row.name = name;
    return row;
}

// The names under "Forward as draft…" in a bubble's menu as it would open now.
QStringList forwardNames(UnifiedBubble* bubble)
{
    std::unique_ptr<QMenu> menu(bubble->buildContextMenu(nullptr));
    QStringList names;
    for (const QAction* action : menu->actions()) {
        if (action->menu() && action->text().startsWith(QStringLiteral("Forward"))) {
            for (const QAction* name : action->menu()->actions())
                names << name->text();
        }
    }
    return names;
}

// The message rows made since the spy started, in order.
QStringList madeMessages(const QSignalSpy& made)
{
    QStringList ids;
    for (const QList<QVariant>& emission : made) {
        const QString identity = emission.at(0).toString();
        if (!identity.startsWith(ThreadBuilder::dateIdentityPrefix))
            ids << identity;
    }
    return ids;
}
} // namespace

class TestMessageList final : public QObject
{
    Q_OBJECT

private slots:
    void opensAtTheNewestAndFollowsNewMessages()
    {
        ManualScheduler scheduler;
        MessageList list(nullptr, nullptr, scheduler);
        list.resize(420, 320);
        list.controller()->setContact(contact());
        QList<UnifiedMsgRow> rows = messages(300);
        list.controller()->setItems(ThreadBuilder::build(rows));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, TestWait::timeoutMs));
        QTRY_VERIFY(!list.isScrolling() && list.isAtBottom());
        QVERIFY(isOnScreen(list, QStringLiteral("m299")));
        // Only the rows near the visible part are made.
        QVERIFY(list.viewport()->findChildren<UnifiedBubble*>().size() < 60);

        QPointer<QWidget> kept = list.rowWidget(QStringLiteral("m296"));
        QVERIFY(kept);
        rows << message(300);
        list.controller()->setItems(ThreadBuilder::build(rows));
        QTRY_VERIFY(!list.isScrolling() && list.isAtBottom() && isOnScreen(list, QStringLiteral("m300")));
        QVERIFY(bubbleOf(list, QStringLiteral("m300")));
        // A row whose message did not change keeps its widget.
        QCOMPARE(list.rowWidget(QStringLiteral("m296")), kept.data());

        // Content that changes without new rows does not move the view.
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
        const int scroll = list.verticalScrollBar()->value();
        rows[150].reaction = QStringLiteral("\U0001F44D");
        list.controller()->setItems(ThreadBuilder::build(rows));
        QVERIFY(!list.isScrolling());
        QCOMPARE(list.verticalScrollBar()->value(), scroll);

        // The newest-N window slides (the oldest message leaves as one arrives): what the user reads stays put.
        const QString reading = QStringLiteral("m160");
        list.verticalScrollBar()->setValue(list.rowTop(reading));
        const int onScreen = list.rowTop(reading) - list.verticalScrollBar()->value();
        rows.removeFirst();
        rows << message(301);
        list.controller()->setItems(ThreadBuilder::build(rows));
        QVERIFY(!list.isScrolling());
        QCOMPARE(list.rowTop(reading) - list.verticalScrollBar()->value(), onScreen);
    }

    void theNewestMessageStaysWholeAtTheEnd()
    {
        ManualScheduler scheduler;
        MessageList list(nullptr, nullptr, scheduler);
        list.resize(420, 320);
        list.controller()->setContact(contact());
        QList<UnifiedMsgRow> rows = messages(300);
        list.controller()->setItems(ThreadBuilder::build(rows));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, TestWait::timeoutMs));
        QTRY_VERIFY(!list.isScrolling() && isWhollyShown(list, QStringLiteral("m299")));

        // A reload of the same number of messages whose newest grew (an edit, a longer text read in full).
        rows.last().body = QStringLiteral("the newest message, now long enough to wrap over several lines of the "
                                          "thread, ")
                               .repeated(4);
        list.controller()->setItems(ThreadBuilder::build(rows));
        QTRY_VERIFY(!list.isScrolling() && isWhollyShown(list, QStringLiteral("m299")));

        // A panel opens beside the list (the summary strip, a draft preview): the list gets shorter.
        list.resize(420, 180);
        QTRY_VERIFY(isWhollyShown(list, QStringLiteral("m299")));

        // Another conversation of the same length, its messages arriving after the contact changed.
        ContactRow other = contact();
        other.id = QStringLiteral("c2");
        list.controller()->setContact(other);
        QCoreApplication::processEvents();
        QList<UnifiedMsgRow> otherRows;
        for (int i = 0; i < 300; ++i) {
            UnifiedMsgRow row = message(i);
            row.id = QStringLiteral("o%1").arg(i);
            row.body = QStringLiteral("a reply that wraps onto a second line in this width, number %1").arg(i);
            otherRows << row;
        }
        list.controller()->setItems(ThreadBuilder::build(otherRows));
        QTRY_VERIFY(!list.isScrolling() && isWhollyShown(list, QStringLiteral("o299")));

        // Scrolled up by the user, the view stays where it is while the newest message changes.
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
        const int scroll = list.verticalScrollBar()->value();
        otherRows.last().reaction = QStringLiteral("\U0001F44D");
        list.controller()->setItems(ThreadBuilder::build(otherRows));
        QCoreApplication::processEvents();
        QCOMPARE(list.verticalScrollBar()->value(), scroll);
    }

    void onlyNewAndChangedMessagesAreMadeAgain()
    {
        ManualScheduler scheduler;
        MessageList list(nullptr, nullptr, scheduler);
        list.resize(420, 320);
        ContactRow shown = contact();
        QList<ContactRow> targets = { target(QStringLiteral("c7"), QStringLiteral("Bea")) };
        list.controller()->setContact(shown);
        list.controller()->setForwardTargets(targets);
        QList<UnifiedMsgRow> rows = messages(60);
        list.controller()->setItems(ThreadBuilder::build(rows));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, TestWait::timeoutMs));
        QTRY_VERIFY(!list.isScrolling() && list.isAtBottom());
        QPointer<QWidget> kept = list.rowWidget(QStringLiteral("m58"));
        QVERIFY(kept);
        QSignalSpy made(&list, &MessageList::rowMade);
        const int measured = list.textLayouts().measured();

        // What a reload of the inbox list hands over: the open contact with a new snippet, unread count and time, and
        // forward targets with new details.
        shown.snippet = QStringLiteral("the newest");
        shown.unread = 4;
        shown.lastTs += 1000;
        list.controller()->setContact(shown);
        targets.first().snippet = QStringLiteral("changed");
        targets << target(QStringLiteral("c8"), QStringLiteral("Caro"));
        list.controller()->setForwardTargets(targets);
        QCoreApplication::processEvents();
        QCOMPARE(list.rowWidget(QStringLiteral("m58")), kept.data());
        QCOMPARE(made.count(), 0);
        QCOMPARE(forwardNames(bubbleOf(list, QStringLiteral("m58"))), (QStringList { "Bea", "Caro" }));

        // A new message makes its own row, and lays out its own text only.
        rows << message(60);
        list.controller()->setItems(ThreadBuilder::build(rows));
        QTRY_VERIFY(!list.isScrolling() && list.isAtBottom());
        QCOMPARE(madeMessages(made), QStringList { "m60" });
        QCOMPARE(list.rowWidget(QStringLiteral("m58")), kept.data());
        QCOMPARE(list.textLayouts().measured(), measured + 1);

        // A reaction makes that message's row again, and its text is not laid out again.
        made.clear();
        rows[57].reaction = QStringLiteral("👍");
        list.controller()->setItems(ThreadBuilder::build(rows));
        QCoreApplication::processEvents();
        QCOMPARE(madeMessages(made), QStringList { "m57" });
        QCOMPARE(list.rowWidget(QStringLiteral("m58")), kept.data());
        QCOMPARE(list.textLayouts().measured(), measured + 1);

        // A group chat labels its senders: every row is made again for it.
        shown.isGroup = true;
        list.controller()->setContact(shown);
        QTRY_VERIFY(kept.isNull());
    }

    void scrollingBackAndResizingBackLayNothingOutAgain()
    {
        ManualScheduler scheduler;
        MessageList list(nullptr, nullptr, scheduler);
        list.resize(420, 320);
        list.controller()->setContact(contact());
        list.controller()->setItems(ThreadBuilder::build(messages(300)));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, TestWait::timeoutMs));
        QTRY_VERIFY(!list.isScrolling() && list.isAtBottom());
        QScrollBar* bar = list.verticalScrollBar();

        // Away to the top and back: the rows at the bottom are made again, their texts are not measured again.
        bar->setValue(0);
        QCoreApplication::processEvents();
        QVERIFY(!bubbleOf(list, QStringLiteral("m299")));
        const int measured = list.textLayouts().measured();
        QSignalSpy made(&list, &MessageList::rowMade);
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QVERIFY(bubbleOf(list, QStringLiteral("m299")));
        QVERIFY(made.count() > 0);
        QCOMPARE(list.textLayouts().measured(), measured);

        // Narrower and back: the new width is measured once, the old one comes back as it was.
        const int bottomTop = list.rowTop(QStringLiteral("m299"));
        const int width = list.viewport()->width();
        list.resize(300, 320);
        QTRY_VERIFY(list.viewport()->width() < width);
        const int narrow = list.textLayouts().measured();
        QVERIFY(narrow > measured);
        list.resize(420, 320);
        QTRY_COMPARE(list.viewport()->width(), width);
        QCOMPARE(list.rowTop(QStringLiteral("m299")), bottomTop);
        QCOMPARE(list.textLayouts().measured(), narrow);
    }

    void showMoreOpensTheWholeText()
    {
        ManualScheduler scheduler;
        MessageList list(nullptr, nullptr, scheduler);
        list.resize(420, 320);
        list.controller()->setContact(contact());
        UnifiedMsgRow pasted = message(1);
        pasted.body = QStringLiteral("a pasted log line, long enough to wrap\n").repeated(400);
        list.controller()->setItems(ThreadBuilder::build({ pasted }));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, TestWait::timeoutMs));
        QTRY_VERIFY(bubbleOf(list, QStringLiteral("m1")));
        auto* more = bubbleOf(list, QStringLiteral("m1"))->findChild<QAbstractButton*>(QStringLiteral("showMore"));
        QVERIFY(more);
        more->click();
        QVERIFY(list.textViewer());
        QCOMPARE(list.textViewer()->text(), pasted.body);
        QVERIFY(list.textViewer()->isVisible());
    }

    void jumpCentresTheMessageAndHighlightsItBriefly()
    {
        ManualScheduler scheduler;
        MessageList list(nullptr, nullptr, scheduler);
        list.resize(420, 320);
        list.controller()->setContact(contact());
        list.controller()->setItems(ThreadBuilder::build(messages(400)));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, TestWait::timeoutMs));
        QTRY_VERIFY(list.isAtBottom());
        QSignalSpy cleared(list.controller(), &MessageListController::jumpMsgIdChanged);

        list.controller()->setJumpMsgId(QStringLiteral("m40"));
        scheduler.advance(MessageListController::jumpDelayMs);
        QCOMPARE(cleared.count(), 1);
        auto offCentre = [&list] {
            QWidget* row = list.rowWidget(QStringLiteral("m40"));
            if (!row)
                return 1000;
            const int centre
                = list.rowTop(QStringLiteral("m40")) + row->height() / 2 - list.verticalScrollBar()->value();
            return qAbs(centre - list.viewport()->height() / 2);
        };
        QTRY_VERIFY2(offCentre() <= 1, qPrintable(QString::number(offCentre())));
        QVERIFY(bubbleOf(list, QStringLiteral("m40"))->model().fields().highlighted);
        QVERIFY(!bubbleOf(list, QStringLiteral("m41"))->model().fields().highlighted);

        scheduler.advance(MessageListController::highlightMs);
        QVERIFY(!bubbleOf(list, QStringLiteral("m40"))->model().fields().highlighted);
    }

    void loadOlderAndEmptyThread()
    {
        ManualScheduler scheduler;
        MessageList list(nullptr, nullptr, scheduler);
        list.resize(420, 320);
        list.controller()->setContact(contact());
        list.controller()->setItems({});
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, TestWait::timeoutMs));
        auto* loadOlder = list.findChild<QAbstractButton*>(QStringLiteral("loadOlder"));
        auto* empty = list.findChild<QLabel*>(QStringLiteral("emptyThread"));
        // Nothing older to load.
        QVERIFY(!loadOlder->isVisible());
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(),
                 QStringLiteral("No messages yet \u2014 this conversation will fill when local messages sync."));
        list.controller()->setItems(ThreadBuilder::build(messages(3)));
        QVERIFY(!loadOlder->isVisible());
        QVERIFY(!empty->isVisible());

        list.controller()->setHasOlder(true);
        QVERIFY(loadOlder->isVisible());
        QSignalSpy requested(list.controller(), &MessageListController::loadMoreRequested);
        loadOlder->click();
        QCOMPARE(requested.count(), 1);
        QCOMPARE(loadOlder->text(), QStringLiteral("Loading older messages\u2026"));
        QVERIFY(!loadOlder->isEnabled());
        scheduler.advance(MessageListController::loadingMoreMs);
        QCOMPARE(loadOlder->text(), QStringLiteral("Load older messages"));
        QVERIFY(loadOlder->isEnabled());

        list.controller()->setContact(contact({ QStringLiteral("TELEGRAM") }));
        QVERIFY(!loadOlder->isVisible());
    }

    // The button sits above the first row, never under it, and the older messages it brings come in above the
    // message the user was reading.
    void olderMessagesComeInAboveWithoutMovingTheView()
    {
        ManualScheduler scheduler;
        MessageList list(nullptr, nullptr, scheduler);
        list.resize(420, 320);
        list.controller()->setContact(contact());
        QList<UnifiedMsgRow> rows = messages(60);
        list.controller()->setItems(ThreadBuilder::build(rows.mid(30)));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, TestWait::timeoutMs));
        list.controller()->setHasOlder(true);
        list.verticalScrollBar()->setValue(0);
        auto* loadOlder = list.findChild<QAbstractButton*>(QStringLiteral("loadOlder"));
        QTRY_VERIFY_WITH_TIMEOUT(loadOlder->isVisible() && list.rowWidget(QStringLiteral("m30")), TestWait::timeoutMs);
        const QRect button(loadOlder->mapTo(list.viewport(), QPoint()), loadOlder->size());
        const QWidget* first = list.rowWidget(ThreadBuilder::build(rows.mid(30)).constFirst().identity());
        QVERIFY(first);
        QVERIFY2(button.bottom() < first->geometry().top(), "the first row covers the button");

        loadOlder->click();
        const int before = list.rowTop(QStringLiteral("m30")) - list.verticalScrollBar()->value();
        QSignalSpy toBottom(list.controller(), &MessageListController::scrollToBottomRequested);
        list.controller()->setItems(ThreadBuilder::build(rows));
        QCOMPARE(toBottom.count(), 0);
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(list.rowWidget(QStringLiteral("m30")), TestWait::timeoutMs);
        // Within a line: the message now follows one of its own minutes and sits closer to it.
        const int after = list.rowTop(QStringLiteral("m30")) - list.verticalScrollBar()->value();
        QVERIFY2(qAbs(after - before) <= 16, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        QVERIFY(!isOnScreen(list, QStringLiteral("m59")));
    }

    void downloadGoesToTheEngineAndItsStateShows()
    {
        TempDatabase database;
        FakeSecretStore secrets;
        Keychain keychain { secrets };
        ManualScheduler scheduler;
        EngineManager engine { database.db(), keychain, scheduler };

        MessageList list(&engine, nullptr, scheduler);
        list.resize(420, 320);
        list.controller()->setContact(contact());
        UnifiedMsgRow document = message(1);
        document.body = QStringLiteral("[Document] minutes.pdf");
        document.mediaType = QStringLiteral("document");
        list.controller()->setItems(ThreadBuilder::build({ document }));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, TestWait::timeoutMs));

        auto card = [&list] { return list.rowWidget(QStringLiteral("m1"))->findChild<MediaBubble*>(); };
        QTRY_VERIFY(list.rowWidget(QStringLiteral("m1")) && card());
        QCOMPARE(card()->statusLine()->text(), QStringLiteral("Not downloaded"));
        card()->actionButton()->click();
        // The row has no chat ids to ask the engine with; the engine says so, and the card shows it.
        QTRY_COMPARE(card()->statusLine()->text(),
                     QStringLiteral("This message is missing the WhatsApp ids needed to retry."));
        QCOMPARE(card()->actionButton()->text(), QStringLiteral("Download"));

        // The file arrives at the stored path: the next rebuild of the thread finds it.
        QTemporaryDir dir;
        document.mediaPath = dir.filePath(QStringLiteral("minutes.pdf"));
        QFile file(*document.mediaPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n%%EOF\n");
        file.close();
        list.controller()->setItems(ThreadBuilder::build({ document }));
        QTRY_COMPARE(card()->actionButton()->text(), QStringLiteral("Open"));
    }

    void transcriptionProgressKeepsTheRowAndItsCancelButton()
    {
        QTemporaryDir dir;
        auto recognizer = std::make_shared<FakeSpeechRecognizer>();
        SpeechModelStore store;
        TranscriptionService service { recognizer };
        SpeechModelManager speech { store, service, [] {
                                       LocalAIProbes probes;
                                       probes.physicalMemoryBytes = LocalAIAvailability::minimumMemoryBytes;
                                       return LocalAIAvailability::decide(probes, true);
                                   } };
        AudioTranscriptions transcriptions;
        transcriptions.setSpeech(&speech);
        ManualScheduler scheduler;
        MessageList list(nullptr, nullptr, scheduler);
        list.setSpeech(&transcriptions, nullptr);
        list.resize(420, 320);
        list.controller()->setContact(contact());
        UnifiedMsgRow note = message(1);
        note.body = QStringLiteral("[Voice message]");
        note.mediaType = QStringLiteral("audio");
        note.mediaPath = dir.filePath(QStringLiteral("note.ogg"));
        QFile file(*note.mediaPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        list.controller()->setItems(ThreadBuilder::build({ note }));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, TestWait::timeoutMs));
        QTRY_VERIFY(list.rowWidget(QStringLiteral("m1")));

        recognizer->hold();
        QSignalSpy made(&list, &MessageList::rowMade);
        transcriptions.transcribe(note);
        auto label = [&list]() -> QString {
            QWidget* row = list.rowWidget(QStringLiteral("m1"));
            QLabel* shown = row ? row->findChild<QLabel*>(QStringLiteral("transcribing")) : nullptr;
            return shown ? shown->text() : QString();
        };
        QTRY_COMPARE(label(), QStringLiteral("Transcribing locally... 50%"));
        // Made once for the loading state; the progress changed only its label.
        QCOMPARE(madeMessages(made), QStringList { "m1" });
        QPointer<QWidget> row = list.rowWidget(QStringLiteral("m1"));
        QPointer<QAbstractButton> cancel = row->findChild<QAbstractButton*>(QStringLiteral("cancelTranscription"));
        QVERIFY(cancel);
        emit transcriptions.progressChanged(QStringLiteral("m1"), 0.75);
        emit transcriptions.progressChanged(QStringLiteral("m2"), 0.9);
        QCOMPARE(label(), QStringLiteral("Transcribing locally... 75%"));
        QCOMPARE(list.rowWidget(QStringLiteral("m1")), row.data());
        cancel->click();
        QTRY_VERIFY(row.isNull() && list.rowWidget(QStringLiteral("m1"))
                    && list.rowWidget(QStringLiteral("m1"))->findChild<QAbstractButton*>(QStringLiteral("transcribe")));
        recognizer->release();
    }

    void requestsOfTheBubblesReachTheController()
    {
        ManualScheduler scheduler;
        MessageList list(nullptr, nullptr, scheduler);
        list.resize(420, 320);
        list.controller()->setContact(contact());
        list.controller()->setItems(ThreadBuilder::build(messages(3)));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, TestWait::timeoutMs));
        QTRY_VERIFY(bubbleOf(list, QStringLiteral("m2")));
        QSignalSpy reacted(list.controller(), &MessageListController::reactRequested);
        QSignalSpy deleted(list.controller(), &MessageListController::deleteMessageRequested);
        emit bubbleOf(list, QStringLiteral("m2"))->reactRequested(QStringLiteral("\u2705"));
        emit bubbleOf(list, QStringLiteral("m2"))->deleteLocalRequested();
        QCOMPARE(reacted.count(), 1);
        QCOMPARE(reacted.at(0), (QVariantList { "m2", "IN", "WHATSAPP", "\u2705" }));
        QCOMPARE(deleted.at(0).at(0).toString(), QStringLiteral("m2"));
    }
};

PAVONET_TEST_CLASS(TestMessageList)
} // namespace TestMessageListFile
#include "TestMessageList.moc"
