#include "TestRegistry.h"
#include "base/AppNotifications.h"
#include "doubles/FakeAudioCapture.h"
#include "doubles/ManualMicrophonePermission.h"
#include "doubles/ManualScheduler.h"
#include "inbox/thread/ThreadPaneController.h"
#include "inbox/thread/VoiceRecorder.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
ContactRow contact(const QString& id, const QString& name, const QStringList& platforms = { "WHATSAPP" })
{
    ContactRow row;
    row.id = id;
    row.name = name;
    row.platforms = platforms;
    return row;
}

UnifiedMsgRow message(const QString& id, const QString& direction, const QString& body, qint64 ts)
{
    UnifiedMsgRow row;
    row.id = id;
    row.direction = direction;
    row.body = body;
    row.platform = QStringLiteral("WHATSAPP");
    row.ts = ts;
    return row;
}

// Plays the inbox's part: records every request of the pane in order, and sends text the way the inbox does (the
// composer trimmed; nothing for blank text).
class RecordingInbox final : public QObject
{
public:
    explicit RecordingInbox(ThreadPaneController& pane)
    {
        connect(&pane, &ThreadPaneController::sendRequested, this, [this, &pane] {
            log << QStringLiteral("send");
            const QString text = pane.composer().trimmed();
            if (!text.isEmpty())
                sent << text;
        });
        connect(&pane, &ThreadPaneController::callRequested, this, [this] { log << QStringLiteral("call"); });
        connect(&pane, &ThreadPaneController::sendVoiceRequested, this,
                [this](const QString& path) { log << QStringLiteral("voice ") + path; });
        connect(&pane, &ThreadPaneController::loadMoreRequested, this, [this] { log << QStringLiteral("loadMore"); });
        connect(&pane, &ThreadPaneController::copyTextRequested, this,
                [this](const QString& text) { log << QStringLiteral("copy ") + text; });
        connect(&pane, &ThreadPaneController::deleteMessageRequested, this,
                [this](const QString& id) { log << QStringLiteral("delete ") + id; });
        connect(&pane, &ThreadPaneController::forwardMessageRequested, this,
                [this](const QString& target, const QString& text) {
                    log << QStringLiteral("forward %1 %2").arg(target, text);
                });
        connect(&pane, &ThreadPaneController::reactRequested, this,
                [this](const QString& id, const QString& direction, const QString& channel, const QString& emoji) {
                    log << QStringLiteral("react %1 %2 %3 [%4]").arg(id, direction, channel, emoji);
                });
        connect(&pane, &ThreadPaneController::markReadRequested, this,
                [this](const ContactRow& row) { log << QStringLiteral("markRead ") + row.id; });
    }

    QStringList log;
    QStringList sent;
};

// A pane controller over fake captures, a manual clock and permissions the test answers; raises of the inbox
// revision are counted in the same log as the requests, so their order shows.
struct Rig
{
    QTemporaryDir dir;
    ManualScheduler scheduler;
    ManualMicrophonePermission permission;
    FakeAudioCapture::Log log;
    int revisionRaises = 0;
    ThreadPaneController pane;
    RecordingInbox inbox { pane };

    Rig()
        : pane(ThreadPaneEngine([this] {
                   ++revisionRaises;
                   inbox.log << QStringLiteral("revision");
               }),
               recorder(QStringLiteral("voice")), recorder(QStringLiteral("dictation")))
    {
    }

    std::unique_ptr<VoiceRecorder> recorder(const QString& folder)
    {
        return std::make_unique<VoiceRecorder>(FakeAudioCapture::factory(log), scheduler, permission,
                                               dir.path() + QLatin1Char('/') + folder);
    }

    void record(VoiceRecorder& recorder)
    {
        recorder.start();
        permission.answer(true);
        QVERIFY(recorder.recording());
    }
};
} // namespace

class TestThreadPaneController : public QObject
{
    Q_OBJECT

private slots:
    void sendCarriesTheTrimmedComposer()
    {
        Rig rig;
        rig.pane.setContact(contact(QStringLiteral("c1"), QStringLiteral("Ana")));
        rig.pane.setComposer(QStringLiteral("  hello there \n"));
        rig.pane.send();
        QCOMPARE(rig.inbox.sent, QStringList { QStringLiteral("hello there") });
        // Blank text still reaches the inbox, which sends nothing.
        rig.pane.setComposer(QStringLiteral(" \n\t "));
        rig.pane.send();
        QCOMPARE(rig.inbox.log, (QStringList { QStringLiteral("send"), QStringLiteral("send") }));
        QCOMPARE(rig.inbox.sent.size(), 1);
        // Ctrl+Return exists only with the Send button.
        rig.pane.sendShortcut();
        QCOMPARE(rig.inbox.log.size(), 2);
        rig.pane.setComposer(QStringLiteral("again"));
        rig.pane.sendShortcut();
        QCOMPARE(rig.inbox.sent.last(), QStringLiteral("again"));
    }

    void trailingControl_data()
    {
        QTest::addColumn<QString>("composer");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<ThreadPaneController::TrailingControl>("expected");
        using T = ThreadPaneController::TrailingControl;
        QTest::newRow("text") << QStringLiteral(" hi ") << QStringLiteral("WHATSAPP") << T::Send;
        QTest::newRow("text other channel") << QStringLiteral("hi") << QStringLiteral("EMAIL") << T::Send;
        QTest::newRow("blank whatsapp") << QStringLiteral(" \n ") << QStringLiteral("WHATSAPP") << T::VoiceNote;
        QTest::newRow("empty whatsapp") << QString() << QStringLiteral("WHATSAPP") << T::VoiceNote;
        QTest::newRow("whatsapp in other case") << QString() << QStringLiteral("WhatsApp") << T::Dictate;
        QTest::newRow("blank telegram") << QStringLiteral("\t") << QStringLiteral("TELEGRAM") << T::Dictate;
    }

    void trailingControl()
    {
        QFETCH(QString, composer);
        QFETCH(QString, platform);
        QFETCH(ThreadPaneController::TrailingControl, expected);
        QCOMPARE(ThreadPaneController::trailingControlFor(composer, platform), expected);
    }

    void choosingAChannelClearsTheError()
    {
        Rig rig;
        rig.pane.setContact(contact(QStringLiteral("c1"), QStringLiteral("Ana"), { "WHATSAPP", "EMAIL" }));
        rig.pane.setSendError(QStringLiteral("No WA conversation for this contact"));
        QSignalSpy platform(&rig.pane, &ThreadPaneController::replyPlatformChanged);
        rig.pane.chooseReplyPlatform(QStringLiteral("EMAIL"));
        QCOMPARE(rig.pane.replyPlatform(), QStringLiteral("EMAIL"));
        QCOMPARE(platform.count(), 1);
        QVERIFY(!rig.pane.sendError());
        QVERIFY(rig.pane.hasReplyChannelMenu());
        rig.pane.setContact(contact(QStringLiteral("c2"), QStringLiteral("Bo"), { "EMAIL" }));
        QVERIFY(!rig.pane.hasReplyChannelMenu());
    }

    void boundValuesNotifyOnlyOnChange()
    {
        Rig rig;
        QSignalSpy composer(&rig.pane, &ThreadPaneController::composerChanged);
        QSignalSpy jump(&rig.pane, &ThreadPaneController::jumpMsgIdChanged);
        QSignalSpy crm(&rig.pane, &ThreadPaneController::showCRMChanged);
        rig.pane.setComposer(QStringLiteral("x"));
        rig.pane.setComposer(QStringLiteral("x"));
        rig.pane.setJumpMsgId(QStringLiteral("m1"));
        rig.pane.setJumpMsgId(QStringLiteral("m1"));
        rig.pane.toggleCRM();
        rig.pane.setShowCRM(true);
        QCOMPARE(composer.count(), 1);
        QCOMPARE(jump.count(), 1);
        QCOMPARE(crm.count(), 1);
        QVERIFY(rig.pane.showCRM());
    }

    void contactChangeResetsDictationOnly()
    {
        Rig rig;
        QSignalSpy reset(&rig.pane, &ThreadPaneController::contactReset);
        rig.pane.setContact(contact(QStringLiteral("c1"), QStringLiteral("Ana")));
        QCOMPARE(reset.count(), 0);

        rig.record(rig.pane.voice());
        rig.record(rig.pane.dictationRecorder());
        const QString dictationFile = *rig.pane.dictationRecorder().url();
        const QString voiceFile = *rig.pane.voice().url();
        rig.pane.setComposer(QStringLiteral("half a reply"));

        // The same contact with a new name is no change of contact.
        rig.pane.setContact(contact(QStringLiteral("c1"), QStringLiteral("Ana Maria")));
        QCOMPARE(reset.count(), 0);
        QVERIFY(rig.pane.dictationRecorder().recording());

        rig.pane.setContact(contact(QStringLiteral("c2"), QStringLiteral("Bo")));
        QCOMPARE(reset.count(), 1);
        QVERIFY(!rig.pane.dictationRecorder().recording());
        QVERIFY(!QFile::exists(dictationFile));
        QVERIFY(rig.pane.voice().recording());
        QVERIFY(QFile::exists(voiceFile));
        QCOMPARE(rig.pane.composer(), QStringLiteral("half a reply"));
    }

    void hidingThePaneCancelsDictation()
    {
        Rig rig;
        rig.pane.setContact(contact(QStringLiteral("c1"), QStringLiteral("Ana")));
        rig.record(rig.pane.dictationRecorder());
        const QString file = *rig.pane.dictationRecorder().url();
        rig.pane.paneHidden();
        QVERIFY(!rig.pane.dictationRecorder().recording());
        QVERIFY(!QFile::exists(file));
    }

    void markReadAsksThenRaisesTheRevisionOnce()
    {
        Rig rig;
        rig.pane.setContact(contact(QStringLiteral("c1"), QStringLiteral("Ana")));
        rig.pane.markRead();
        QCOMPARE(rig.revisionRaises, 1);
        QCOMPARE(rig.inbox.log, (QStringList { QStringLiteral("markRead c1"), QStringLiteral("revision") }));
    }

    void requestsReachTheInbox()
    {
        Rig rig;
        rig.pane.setContact(contact(QStringLiteral("c1"), QStringLiteral("Ana")));
        rig.pane.call();
        rig.pane.loadMore();
        rig.pane.copyText(QStringLiteral("some text"));
        rig.pane.deleteMessage(QStringLiteral("wa:msg:1"));
        rig.pane.forwardMessage(QStringLiteral("c9"), QStringLiteral("fwd"));
        rig.pane.reactToMessage(QStringLiteral("wa:msg:2"), QStringLiteral("OUT"), QStringLiteral("WHATSAPP"),
                                QStringLiteral("\U0001F44D"));
        rig.pane.reactToMessage(QStringLiteral("wa:msg:2"), QStringLiteral("IN"), QStringLiteral("WHATSAPP"),
                                QString());
        QCOMPARE(rig.inbox.log,
                 (QStringList {
                     QStringLiteral("call"),
                     QStringLiteral("loadMore"),
                     QStringLiteral("copy some text"),
                     QStringLiteral("delete wa:msg:1"),
                     QStringLiteral("forward c9 fwd"),
                     QStringLiteral("react wa:msg:2 OUT WHATSAPP [\U0001F44D]"),
                     QStringLiteral("react wa:msg:2 IN WHATSAPP []"),
                 }));
        QCOMPARE(rig.revisionRaises, 0);
    }

    void voiceNoteGoesOutOnceItsFileIsWhole()
    {
        Rig rig;
        rig.log.finishOnStop = false;
        rig.pane.setContact(contact(QStringLiteral("c1"), QStringLiteral("Ana")));

        rig.pane.startVoiceNote();
        rig.permission.answer(true);
        const QString file = *rig.pane.voice().url();
        rig.pane.sendVoiceNote();
        QVERIFY(!rig.pane.voice().recording());
        QVERIFY(rig.inbox.log.isEmpty());
        rig.log.made.last()->finish(true);
        QCOMPARE(rig.inbox.log, QStringList { QStringLiteral("voice ") + file });

        // A file the capture could not finish is not sent.
        rig.scheduler.advance(1000);
        rig.pane.startVoiceNote();
        rig.permission.answer(true);
        rig.pane.sendVoiceNote();
        rig.log.made.last()->finish(false);
        QCOMPARE(rig.inbox.log.size(), 1);

        // Discard sends nothing and leaves no file.
        rig.scheduler.advance(1000);
        rig.pane.startVoiceNote();
        rig.permission.answer(true);
        const QString discarded = *rig.pane.voice().url();
        rig.pane.discardVoiceNote();
        QVERIFY(!QFile::exists(discarded));
        QCOMPARE(rig.inbox.log.size(), 1);

        // Send with nothing recorded since the last discard sends nothing.
        rig.pane.sendVoiceNote();
        QCOMPARE(rig.inbox.log.size(), 1);
    }

    void focusComposerWhileTheFieldIsShown()
    {
        Rig rig;
        QSignalSpy focus(&rig.pane, &ThreadPaneController::focusComposerRequested);
        AppNotifications::post(NotificationName::focusComposer);
        QCOMPARE(focus.count(), 1);
        rig.record(rig.pane.voice());
        AppNotifications::post(NotificationName::focusComposer);
        QCOMPARE(focus.count(), 1);
        AppNotifications::post(NotificationName::openSettings);
        QCOMPARE(focus.count(), 1);
    }

    void readableThreadText()
    {
        Rig rig;
        rig.pane.setContact(contact(QStringLiteral("c1"), QStringLiteral("Ana")));
        QList<ThreadItem> items { ThreadItem::date(QStringLiteral("Jan 5, 2026")) };
        // An old message with text, then 30 newer ones of which only three have text.
        items << ThreadItem::message(
            { message(QStringLiteral("old"), QStringLiteral("IN"), QStringLiteral("old"), 1) });
        for (int i = 0; i < 27; ++i)
            items << ThreadItem::message({ message(QStringLiteral("e%1").arg(i), QStringLiteral("IN"), QString(), 2) });
        UnifiedMsgRow voice = message(QStringLiteral("v"), QStringLiteral("IN"), QStringLiteral("[Audio]"), 3);
        voice.mediaType = QStringLiteral("audio");
        voice.audioTranscript = QStringLiteral("  call me\nback ");
        items << ThreadItem::message({ voice });
        items << ThreadItem::message(
            { message(QStringLiteral("o"), QStringLiteral("OUT"), QStringLiteral("two\n\n  words"), 4) });
        items << ThreadItem::message({ message(QStringLiteral("i"), QStringLiteral("in"), QStringLiteral("hi"), 5) });
        rig.pane.setItems(items);

        QCOMPARE(rig.pane.threadMessages().size(), 31);
        QCOMPARE(rig.pane.readableThreadText(), QStringLiteral("Ana: call me back\nYou: two words\nAna: hi"));
        QCOMPARE(rig.pane.threadReadingId(), QStringLiteral("thread:c1"));
    }

    void timeStr_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0.0 << QStringLiteral("0:00");
        QTest::newRow("7.9") << 7.9 << QStringLiteral("0:07");
        QTest::newRow("59.99") << 59.99 << QStringLiteral("0:59");
        QTest::newRow("60") << 60.0 << QStringLiteral("1:00");
        QTest::newRow("605") << 605.0 << QStringLiteral("10:05");
        QTest::newRow("3600") << 3600.0 << QStringLiteral("60:00");
    }

    void timeStr()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(ThreadPaneController::timeStr(seconds), expected);
    }
};

PAVONET_TEST_CLASS(TestThreadPaneController)
#include "TestThreadPaneController.moc"
