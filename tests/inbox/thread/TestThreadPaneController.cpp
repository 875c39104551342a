#include "inbox/thread/ThreadPaneController.h"

#include "base/AppNotifications.h"
#include "inbox/thread/AudioTranscriptions.h"
#include "speech/SpeechReader.h"

#include "doubles/FakeSpeechRecognizer.h"
#include "doubles/FakeSpeechSynthesizer.h"
#include "doubles/SpeechStack.h"

#include "TestRegistry.h"
#include "db/KeptWrites.h"
#include "inbox/thread/ThreadFixture.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace TestThreadPaneControllerFile {
namespace {
using namespace Qt::StringLiterals;

const QString wa = u"WHATSAPP"_s;
const QString personal = u"15551234567@s.whatsapp.net"_s;
const QString personalContact = u"ct:WHATSAPP:15551234567@s.whatsapp.net"_s;

// A contact that no conversation backs: enough for what the pane shows.
ContactRow contact(const QString& id, const QString& name, const QStringList& platforms = { "WHATSAPP" })
{
    ContactRow row;
    row.id = id;
    row.name = name;
    row.platforms = platforms;
    return row;
}

QStringList messageIds(const QList<UnifiedMsgRow>& rows)
{
    QStringList ids;
    for (const UnifiedMsgRow& row : rows)
        ids << row.id;
    return ids;
}

// Ada on WhatsApp and on Telegram, one contact; gives the settings key of her reply channel.
QString addAdaOnTwoChannels(ThreadFixture& f)
{
    f.addConversation(wa, u"a"_s, u"ada"_s, u"Ada"_s, 2000);
    f.addConversation(u"TELEGRAM"_s, u"t"_s, u"ada"_s, u"Ada"_s, 1000);
    // Both conversations belong to the same contact only when their channels share it: link the second.
    f.database.engineExec(u"UPDATE unified_conversation SET contact_id='ct:WHATSAPP:ada' WHERE channel='TELEGRAM';"_s);
    return ThreadPaneController::replyPlatformKeyPrefix + u"ct:WHATSAPP:ada"_s;
}

// Ana's conversation with one voice note, `wa:msg:v`, whose (empty) recording is written at `audio`.
bool addAnasVoiceNote(ThreadFixture& f, const QString& audio)
{
    QFile file(audio);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    const QString chat = f.addConversation(wa, u"a"_s, u"ana"_s, u"Ana"_s, 5000);
    f.addMessage(chat, u"wa:msg:v"_s, 3, u"[Audio]"_s);
    return f.database.engineExec(
        u"UPDATE unified_message SET media_type='audio', media_path='%1' WHERE id='wa:msg:v';"_s.arg(audio));
}
} // namespace

class TestThreadPaneController final : public QObject
{
    Q_OBJECT

private slots:
    // ---- Reading the thread ----

    void threadShowsTheNewestMessages()
    {
        ThreadFixture f;
        const QString chat = f.addConversation(wa, u"a"_s, u"long"_s, u"Long"_s, 5000);
        QStringList values;
        for (int i = 1; i <= ThreadPaneController::threadLimit + 5; ++i)
            values << u"('wa:msg:%1', '%2', 'IN', 'm%1', %1, '%1')"_s.arg(i).arg(chat);
        f.database.engineExec(u"INSERT INTO unified_message(id, conversation_id, direction, body, ts, provider_msg_id) "
                              "VALUES "_s
                              + values.join(u','));
        f.open(u"ct:WHATSAPP:long"_s);
        QCOMPARE(f.thread.rows().size(), ThreadPaneController::threadLimit);
        QCOMPARE(f.thread.rows().constFirst().id, u"wa:msg:6"_s);
        QCOMPARE(f.thread.rows().constLast().id, u"wa:msg:1005"_s);
        QCOMPARE(f.thread.threadMessages().size(), ThreadPaneController::threadLimit);

        // Older messages exist: loading more shows them, until there are none left.
        QVERIFY(f.thread.hasOlderMessages());
        QSignalSpy loaded(&f.thread, &ThreadPaneController::threadLoaded);
        f.thread.loadMore();
        QVERIFY(loaded.wait(TestWait::timeoutMs));
        QCOMPARE(f.thread.rows().size(), ThreadPaneController::threadLimit + 5);
        QCOMPARE(f.thread.rows().constFirst().id, u"wa:msg:1"_s);
        QVERIFY(!f.thread.hasOlderMessages());

        // Another contact starts from the newest page again, and a short thread has nothing older.
        const QString shortChat = f.addConversation(wa, u"a"_s, u"short"_s, u"Short"_s, 4000);
        f.addMessage(shortChat, u"wa:msg:S1"_s, 3000, u"hi"_s);
        f.open(u"ct:WHATSAPP:short"_s);
        QCOMPARE(f.thread.rows().size(), 1);
        QVERIFY(!f.thread.hasOlderMessages());
        f.open(u"ct:WHATSAPP:long"_s);
        QCOMPARE(f.thread.rows().size(), ThreadPaneController::threadLimit);
        QVERIFY(f.thread.hasOlderMessages());
    }

    void revisionsReadTheThreadAgainOncePerTurnAndKeepUnchangedItems()
    {
        ThreadFixture f;
        const QString chat = f.addConversation(wa, u"a"_s, u"ada"_s, u"Ada"_s, 2000);
        f.addMessage(chat, u"wa:msg:1"_s, 1000, u"hello"_s);
        f.open(u"ct:WHATSAPP:ada"_s);
        QCOMPARE(messageIds(f.thread.rows()), QStringList({ u"wa:msg:1"_s }));
        QVERIFY(f.thread.items().constFirst().isDate());

        // Nothing in the thread changed: one read for the burst, and the items stay as they are.
        QSignalSpy loaded(&f.thread, &ThreadPaneController::threadLoaded);
        QSignalSpy items(&f.thread, &ThreadPaneController::itemsChanged);
        for (int i = 0; i < 20; ++i)
            f.manager.bumpInboxRevision();
        AppNotifications::post(NotificationName::activeWorkspaceChanged, u"local"_s);
        QVERIFY(loaded.wait(TestWait::timeoutMs));
        f.settle();
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(items.size(), 0);

        // A message ingested later arrives with the next revision.
        f.addMessage(chat, u"wa:msg:2"_s, 1500, u"again"_s);
        f.manager.bumpInboxRevision();
        QVERIFY(loaded.wait(TestWait::timeoutMs));
        QCOMPARE(items.size(), 1);
        QCOMPARE(messageIds(f.thread.threadMessages()), QStringList({ u"wa:msg:1"_s, u"wa:msg:2"_s }));
    }

    void aNewerContactsReadOvertakesAnOlderOne()
    {
        ThreadFixture f;
        const QString ada = f.addConversation(wa, u"a"_s, u"ada"_s, u"Ada"_s, 2000);
        const QString bo = f.addConversation(wa, u"a"_s, u"bo"_s, u"Bo"_s, 1000);
        f.addMessage(ada, u"wa:msg:A"_s, 1900, u"from Ada"_s);
        f.addMessage(bo, u"wa:msg:B"_s, 900, u"from Bo"_s);
        // Workspace notices queued by the set-up (or an earlier test) would start reads of their own.
        f.settle();

        QSignalSpy loaded(&f.thread, &ThreadPaneController::threadLoaded);
        f.thread.setContact(f.contact(u"ct:WHATSAPP:ada"_s));
        f.thread.setContact(f.contact(u"ct:WHATSAPP:bo"_s));
        QVERIFY(loaded.wait(TestWait::timeoutMs));
        f.settle();
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(messageIds(f.thread.rows()), QStringList({ u"wa:msg:B"_s }));

        // No contact closes the thread at once; a read still running for the last one is dropped.
        f.thread.load();
        f.thread.setContact(std::nullopt);
        QVERIFY(!f.thread.hasContact());
        QVERIFY(f.thread.rows().isEmpty() && f.thread.items().isEmpty());
        f.settle();
        QVERIFY(f.thread.rows().isEmpty());
    }

    void readableThreadText()
    {
        ThreadFixture f;
        const QString chat = f.addConversation(wa, u"a"_s, u"ana"_s, u"Ana"_s, 5000);
        // An old message with text, then 30 newer ones of which only three have text.
        f.addMessage(chat, u"wa:msg:old"_s, 1, u"old"_s);
        for (int i = 0; i < 27; ++i)
            f.addMessage(chat, u"wa:msg:e%1"_s.arg(i), 2, QString());
        f.addMessage(chat, u"wa:msg:v"_s, 3, u"[Audio]"_s);
        f.database.engineExec(u"UPDATE unified_message SET media_type='audio' WHERE id='wa:msg:v';"_s);
        f.database.engineExec(u"INSERT INTO audio_transcript(message_id, transcript, created_at, updated_at) "
                              "VALUES('wa:msg:v', '  call me\nback ', 1, 1);"_s);
        f.addMessage(chat, u"wa:msg:o"_s, 4, u"two\n\n  words"_s, u"OUT"_s);
        f.addMessage(chat, u"wa:msg:i"_s, 5, u"hi"_s, u"in"_s);
        f.open(u"ct:WHATSAPP:ana"_s);

        QCOMPARE(f.thread.threadMessages().size(), 31);
        QCOMPARE(f.thread.readableThreadText(), u"Ana: call me back\nYou: two words\nAna: hi"_s);
        QCOMPARE(f.thread.threadReadingId(), u"thread:ct:WHATSAPP:ana"_s);
    }

    void transcriptOfAVoiceNoteIsStoredAndReadAloudWithTheThread()
    {
        ThreadFixture f;
        QTemporaryDir media;
        QVERIFY(addAnasVoiceNote(f, media.filePath(u"note.ogg"_s)));
        auto recognizer = std::make_shared<FakeSpeechRecognizer>();
        recognizer->answer(u"call me back"_s);
        SpeechStack speech(recognizer);
        FakeSpeechSynthesizer synthesizer;
        SpeechReader reader(synthesizer);
        f.thread.setSpeech(&speech.manager(), &reader);
        f.open(u"ct:WHATSAPP:ana"_s);

        f.thread.transcriptions().transcribe(f.thread.rows().first());
        QTRY_COMPARE(f.thread.rows().first().audioTranscript, std::optional<QString>(u"call me back"_s));
        QCOMPARE(f.database.engineScalar(u"SELECT model FROM audio_transcript WHERE message_id='wa:msg:v'"_s),
                 std::optional<QString>(SpeechModelSpec::builtIn().transcriptLabel()));

        f.thread.readThreadAloud();
        QCOMPARE(synthesizer.spoken.last().text, u"Ana: call me back"_s);
        QVERIFY(reader.isSpeaking(f.thread.threadReadingId()));
        f.thread.readThreadAloud();
        QCOMPARE(reader.speakingId(), std::nullopt);
        f.thread.setSpeech(nullptr, nullptr);
        f.settle();
    }

    // A transcript that comes while another program writes is kept, not lost, and stored once the lock is free.
    void transcriptUnderAHeldLockIsStoredWhenFree()
    {
        ThreadFixture f;
        QTemporaryDir media;
        QVERIFY(addAnasVoiceNote(f, media.filePath(u"note.ogg"_s)));
        auto recognizer = std::make_shared<FakeSpeechRecognizer>();
        recognizer->answer(u"call me back"_s);
        SpeechStack speech(recognizer);
        f.thread.setSpeech(&speech.manager(), nullptr);
        f.open(u"ct:WHATSAPP:ana"_s);
        f.database.db().setBusyTimeout(100);

        QVERIFY(f.database.engineExec(u"BEGIN IMMEDIATE;"_s));
        f.thread.transcriptions().transcribe(f.thread.rows().first());
        QTRY_COMPARE(f.database.db().kept().pendingCount(), 1);
        QCOMPARE(f.database.engineScalar(u"SELECT count(*) FROM audio_transcript;"_s), u"0"_s);
        QVERIFY(f.database.engineExec(u"COMMIT;"_s));
        QTRY_COMPARE(f.thread.rows().first().audioTranscript, std::optional<QString>(u"call me back"_s));
        QCOMPARE(f.database.engineScalar(u"SELECT count(*) FROM audio_transcript;"_s), u"1"_s);
        f.thread.setSpeech(nullptr, nullptr);
        f.settle();
    }

    // ---- Opening a contact ----

    void openingMarksReadOnceAndTheButtonRaisesTheRevision()
    {
        ThreadFixture f;
        const Account account = f.addAccount(u"Sales"_s, Channel::WhatsApp, true);
        const QString chat = f.addConversation(wa, account.slug, personal, u"Ada"_s, 1000, 4);
        const qint64 revision = f.manager.inboxRevision();
        f.open(personalContact);

        // Opening the contact marked it read here and on the service, without a revision of its own.
        QCOMPARE(f.manager.inboxRevision(), revision);
        QCOMPARE(f.database.engineScalar(u"SELECT unread FROM unified_conversation WHERE id='%1'"_s.arg(chat)),
                 std::optional<QString>(u"0"_s));
        QTRY_COMPARE(f.commands(u"markRead"_s).size(), 1);
        QCOMPARE(f.commands(u"markRead"_s).constFirst().value(u"chatId"_s).toString(), personal);

        // The same contact with new details is no second opening.
        f.database.engineExec(u"UPDATE unified_conversation SET unread=3 WHERE id='%1';"_s.arg(chat));
        ContactRow renamed = f.contact(personalContact);
        renamed.name = u"Ada L"_s;
        f.thread.setContact(renamed);
        QCOMPARE(f.thread.contact().name, u"Ada L"_s);
        QCOMPARE(f.database.engineScalar(u"SELECT unread FROM unified_conversation WHERE id='%1'"_s.arg(chat)),
                 std::optional<QString>(u"3"_s));

        // The mark-read button: the conversation is read before the one raise of the revision.
        QStringList unreadAtRaise;
        connect(&f.manager, &EngineManager::inboxRevisionChanged, this, [&] {
            unreadAtRaise << f.database.engineScalar(u"SELECT unread FROM unified_conversation"_s).value_or(QString());
        });
        f.thread.markRead();
        QCOMPARE(unreadAtRaise, QStringList({ u"0"_s }));
        QTRY_COMPARE(f.commands(u"markRead"_s).size(), 2);
        f.settle();
    }

    void replyChannelIsRememberedOnlyWhenTheContactHasIt()
    {
        ThreadFixture f;
        const QString key = addAdaOnTwoChannels(f);
        QSettings().setValue(key, u"EMAIL"_s);
        f.open(u"ct:WHATSAPP:ada"_s);

        // A stored channel the contact no longer has gives its first channel.
        const ContactRow contact = f.thread.contact();
        QCOMPARE(contact.platforms.size(), 2);
        QCOMPARE(f.thread.replyPlatform(), contact.platforms.constFirst());

        const QVariant before = QSettings().value(key);
        f.thread.setReplyPlatform(u"SLACK"_s);
        QCOMPARE(QSettings().value(key), before);
        f.thread.setReplyPlatform(u"TELEGRAM"_s);
        QCOMPARE(QSettings().value(key).toString(), u"TELEGRAM"_s);
        QCOMPARE(ThreadPaneController::preferredReplyPlatform(contact), u"TELEGRAM"_s);
    }

    // An opening stores the channel it picked once the thread is in, not in the click; a channel the user picks
    // before that stays what is stored.
    void openingStoresItsReplyChannelAfterTheThreadWithoutOverwritingAChoice()
    {
        ThreadFixture f;
        const QString key = addAdaOnTwoChannels(f);
        QSettings().remove(key);
        const ContactRow ada = f.contact(u"ct:WHATSAPP:ada"_s);
        QCOMPARE(ada.platforms.size(), 2);
        const QString first = ada.platforms.constFirst();
        const QString other = ada.platforms.constLast();
        f.thread.setReplyPlatform(other);

        QSignalSpy loaded(&f.thread, &ThreadPaneController::threadLoaded);
        f.thread.setContact(ada);
        QCOMPARE(f.thread.replyPlatform(), first);
        QVERIFY(!QSettings().contains(key));
        QVERIFY(loaded.wait(TestWait::timeoutMs));
        f.settle();
        QCOMPARE(QSettings().value(key).toString(), first);

        QSettings().remove(key);
        f.thread.setContact(std::nullopt);
        f.thread.setReplyPlatform(other);
        f.settle();
        f.thread.setContact(ada);
        QCOMPARE(f.thread.replyPlatform(), first);
        f.thread.setReplyPlatform(other);
        QCOMPARE(QSettings().value(key).toString(), other);
        f.settle();
        QCOMPARE(QSettings().value(key).toString(), other);
    }

    void contactChangeResetsDictationOnly()
    {
        ThreadFixture f;
        QSignalSpy reset(&f.thread, &ThreadPaneController::contactReset);
        f.thread.setContact(contact(u"c1"_s, u"Ana"_s));
        QCOMPARE(reset.count(), 0);

        f.record(f.thread.voice());
        f.record(f.thread.dictationRecorder());
        const QString dictationFile = *f.thread.dictationRecorder().url();
        const QString voiceFile = *f.thread.voice().url();
        f.thread.setComposer(u"half a reply"_s);
        f.thread.setJumpMsgId(u"wa:msg:9"_s);

        // The same contact with a new name is no change of contact.
        f.thread.setContact(contact(u"c1"_s, u"Ana Maria"_s));
        QCOMPARE(reset.count(), 0);
        QVERIFY(f.thread.dictationRecorder().recording());

        f.thread.setContact(contact(u"c2"_s, u"Bo"_s));
        QCOMPARE(reset.count(), 1);
        QVERIFY(!f.thread.dictationRecorder().recording());
        QVERIFY(!QFile::exists(dictationFile));
        QVERIFY(f.thread.voice().recording());
        QVERIFY(QFile::exists(voiceFile));
        QCOMPARE(f.thread.composer(), u"half a reply"_s);
        QCOMPARE(f.thread.jumpMsgId(), std::optional<QString>(u"wa:msg:9"_s));
        f.settle();
    }

    void hidingThePaneCancelsDictation()
    {
        ThreadFixture f;
        f.thread.setContact(contact(u"c1"_s, u"Ana"_s));
        f.record(f.thread.dictationRecorder());
        const QString file = *f.thread.dictationRecorder().url();
        f.thread.paneHidden();
        QVERIFY(!f.thread.dictationRecorder().recording());
        QVERIFY(!QFile::exists(file));
        f.settle();
    }

    // ---- State ----

    void valuesNotifyOnlyOnChange()
    {
        ThreadFixture f;
        QSignalSpy composer(&f.thread, &ThreadPaneController::composerChanged);
        QSignalSpy jump(&f.thread, &ThreadPaneController::jumpMsgIdChanged);
        QSignalSpy inspector(&f.thread, &ThreadPaneController::inspectorToggleRequested);
        f.thread.setComposer(u"x"_s);
        f.thread.setComposer(u"x"_s);
        f.thread.setJumpMsgId(u"m1"_s);
        f.thread.setJumpMsgId(u"m1"_s);
        // The inspector is the inbox's: each press of the toggle is one request.
        f.thread.toggleCRM();
        f.thread.toggleCRM();
        QCOMPARE(composer.count(), 1);
        QCOMPARE(jump.count(), 1);
        QCOMPARE(inspector.count(), 2);
    }

    void choosingAChannelClearsTheError()
    {
        ThreadFixture f;
        f.thread.setContact(contact(u"c1"_s, u"Ana"_s, { "WHATSAPP", "EMAIL" }));
        f.thread.setSendError(u"No WA conversation for this contact"_s);
        QSignalSpy platform(&f.thread, &ThreadPaneController::replyPlatformChanged);
        f.thread.chooseReplyPlatform(u"EMAIL"_s);
        QCOMPARE(f.thread.replyPlatform(), u"EMAIL"_s);
        QCOMPARE(platform.count(), 1);
        QVERIFY(!f.thread.sendError());
        QVERIFY(f.thread.hasReplyChannelMenu());
        f.thread.setContact(contact(u"c2"_s, u"Bo"_s, { "EMAIL" }));
        QVERIFY(!f.thread.hasReplyChannelMenu());
        f.settle();
    }

    void trailingControl_data()
    {
        QTest::addColumn<QString>("composer");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<ThreadPaneController::TrailingControl>("expected");
        using T = ThreadPaneController::TrailingControl;
        QTest::newRow("text") << u" hi "_s << u"WHATSAPP"_s << T::Send;
        QTest::newRow("text other channel") << u"hi"_s << u"EMAIL"_s << T::Send;
        QTest::newRow("blank whatsapp") << u" \n "_s << u"WHATSAPP"_s << T::VoiceNote;
        QTest::newRow("empty whatsapp") << QString() << u"WHATSAPP"_s << T::VoiceNote;
        QTest::newRow("whatsapp in other case") << QString() << u"WhatsApp"_s << T::Dictate;
        QTest::newRow("blank telegram") << u"\t"_s << u"TELEGRAM"_s << T::Dictate;
    }

    void trailingControl()
    {
        QFETCH(QString, composer);
        QFETCH(QString, platform);
        QFETCH(ThreadPaneController::TrailingControl, expected);
        QCOMPARE(ThreadPaneController::trailingControlFor(composer, platform), expected);
    }

    void focusComposerWhileTheFieldIsShown()
    {
        ThreadFixture f;
        QSignalSpy focus(&f.thread, &ThreadPaneController::focusComposerRequested);
        AppNotifications::post(NotificationName::focusComposer);
        QCOMPARE(focus.count(), 1);
        f.record(f.thread.voice());
        AppNotifications::post(NotificationName::focusComposer);
        QCOMPARE(focus.count(), 1);
        AppNotifications::post(NotificationName::openSettings);
        QCOMPARE(focus.count(), 1);
    }

    void timeStr_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0.0 << u"0:00"_s;
        QTest::newRow("7.9") << 7.9 << u"0:07"_s;
        QTest::newRow("59.99") << 59.99 << u"0:59"_s;
        QTest::newRow("60") << 60.0 << u"1:00"_s;
        QTest::newRow("605") << 605.0 << u"10:05"_s;
        QTest::newRow("3600") << 3600.0 << u"60:00"_s;
    }

    void timeStr()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(ThreadPaneController::timeStr(seconds), expected);
    }

    // ---- Sending ----

    void sendGoesToTheReplyTargetsEngineOrSaysWhyNot_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("conversationAccount");
        QTest::addColumn<bool>("engineRuns");
        QTest::addColumn<QString>("composer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("sent");

        QTest::newRow("sent, trimmed") << wa << "sales" << true << "  hello\n"
                                       << "" << true;
        QTest::newRow("only blanks and line breaks") << wa << "sales" << true << " \n\t "
                                                     << "" << false;
        QTest::newRow("no conversation on the reply channel") << "SLACK"
                                                              << "sales" << true << "hello"
                                                              << "No SL conversation for this contact" << false;
        QTest::newRow("account no longer in the store") << wa << "gone" << true << "hello"
                                                        << "Account gone is not connected" << false;
        QTest::newRow("engine not running") << wa << "sales" << false << "hello"
                                            << "Account sales is not connected" << false;
    }

    void sendGoesToTheReplyTargetsEngineOrSaysWhyNot()
    {
        QFETCH(QString, platform);
        QFETCH(QString, conversationAccount);
        QFETCH(bool, engineRuns);
        QFETCH(QString, composer);
        QFETCH(QString, error);
        QFETCH(bool, sent);

        ThreadFixture f;
        f.addAccount(u"Sales"_s, Channel::WhatsApp, engineRuns);
        f.addConversation(wa, conversationAccount, personal, u"Ada"_s, 1000);
        f.open(personalContact);
        f.thread.setReplyPlatform(platform);
        f.thread.setComposer(composer);
        f.thread.setSendError(u"an older error"_s);

        f.thread.send();

        if (sent) {
            QTRY_COMPARE(f.commands(u"send"_s, u"sales"_s).size(), 1);
            const QJsonObject command = f.commands(u"send"_s).constFirst();
            QCOMPARE(command.value(u"chatId"_s).toString(), personal);
            QCOMPARE(command.value(u"text"_s).toString(), u"hello"_s);
            QVERIFY(!command.contains(u"draftId"_s));
            QCOMPARE(f.thread.composer(), QString());
            QCOMPARE(f.thread.sendError(), std::nullopt);
            QCOMPARE(QSettings().value(ThreadPaneController::replyPlatformKeyPrefix + personalContact).toString(), wa);
        } else {
            QCOMPARE(f.thread.composer(), composer);
            QCOMPARE(f.thread.sendError().value_or(QString()), error.isEmpty() ? u"an older error"_s : error);
        }
    }

    void sendShortcutExistsOnlyWithTheSendButton()
    {
        ThreadFixture f;
        const Account account = f.addAccount(u"Sales"_s, Channel::WhatsApp, true);
        f.addConversation(wa, account.slug, personal, u"Ana"_s, 1000);
        f.open(personalContact);

        f.thread.setComposer(u"  hello there \n"_s);
        f.thread.send();
        // Blank text sends nothing, by the button or by Ctrl+Return.
        f.thread.setComposer(u" \n\t "_s);
        f.thread.send();
        f.thread.sendShortcut();
        QCOMPARE(f.thread.composer(), u" \n\t "_s);
        f.thread.setComposer(u"again"_s);
        f.thread.sendShortcut();
        QCOMPARE(f.thread.composer(), QString());

        // Commands reach the engine in order: a blank send would stand between the two.
        QTRY_COMPARE(f.commands(u"send"_s).size(), 2);
        QCOMPARE(f.commands(u"send"_s).at(0).value(u"text"_s).toString(), u"hello there"_s);
        QCOMPARE(f.commands(u"send"_s).at(1).value(u"text"_s).toString(), u"again"_s);
    }

    void voiceNoteGoesOutOnceItsFileIsWhole()
    {
        ThreadFixture f;
        f.log.finishOnStop = false;
        const Account account = f.addAccount(u"Sales"_s, Channel::WhatsApp, true);
        f.addConversation(wa, account.slug, personal, u"Ana"_s, 1000);
        f.open(personalContact);

        f.thread.startVoiceNote();
        f.permission.answer(true);
        const QString file = *f.thread.voice().url();
        f.thread.sendVoiceNote();
        QVERIFY(!f.thread.voice().recording());
        f.log.made.last()->finish(true);
        QTRY_COMPARE(f.commands(u"sendAudio"_s).size(), 1);
        const QJsonObject sent = f.commands(u"sendAudio"_s).constFirst();
        QCOMPARE(sent.value(u"path"_s).toString(), file);
        QCOMPARE(sent.value(u"chatId"_s).toString(), personal);

        // A file the capture could not finish is not sent.
        f.scheduler.advance(1000);
        f.thread.startVoiceNote();
        f.permission.answer(true);
        f.thread.sendVoiceNote();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^ThreadPane.sendVoice: the recording .* not sent$"_s));
        f.log.made.last()->finish(false);

        // Discard sends nothing and leaves no file.
        f.scheduler.advance(1000);
        f.thread.startVoiceNote();
        f.permission.answer(true);
        const QString discarded = *f.thread.voice().url();
        f.thread.discardVoiceNote();
        QVERIFY(!QFile::exists(discarded));

        // Send with nothing recorded since the last discard sends nothing.
        f.thread.sendVoiceNote();

        // Commands reach the engine in order: once a later one has arrived, a second voice note would have too.
        f.manager.markRead(account, u"sentinel"_s);
        QTRY_VERIFY(
            f.commands(u"markRead"_s).contains(QJsonObject { { "cmd", "markRead" }, { "chatId", "sentinel" } }));
        QCOMPARE(f.commands(u"sendAudio"_s).size(), 1);
    }

    // ---- Message actions ----

    void reactionGoesToTheMessagesOwnChatAndAccount_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<bool>("fromMe");
        QTest::newRow("inbound") << "IN" << false;
        QTest::newRow("outbound") << "OUT" << true;
        QTest::newRow("only OUT exactly is outbound") << "out" << false;
    }

    void reactionGoesToTheMessagesOwnChatAndAccount()
    {
        QFETCH(QString, direction);
        QFETCH(bool, fromMe);

        ThreadFixture f;
        const Account alpha = f.addAccount(u"Alpha"_s, Channel::WhatsApp, true);
        const Account beta = f.addAccount(u"Beta"_s, Channel::WhatsApp, true);
        // The contact's newest WhatsApp chat is on alpha; the message was written in an older chat on beta that a
        // merge brought to the same contact.
        f.addConversation(wa, alpha.slug, u"111@s.whatsapp.net"_s, u"Ada"_s, 5000);
        const QString older = f.addConversation(wa, beta.slug, u"222@s.whatsapp.net"_s, u"Ada B"_s, 1000);
        f.database.engineExec(u"UPDATE unified_conversation SET contact_id='ct:WHATSAPP:111@s.whatsapp.net' "
                              "WHERE id='%1';"_s.arg(older));
        f.addMessage(older, u"wa:msg:3EB0AB"_s, 900, u"hi"_s, direction);
        f.open(u"ct:WHATSAPP:111@s.whatsapp.net"_s);
        QCOMPARE(f.thread.rows().size(), 1);

        f.thread.reactToMessage(u"wa:msg:3EB0AB"_s, direction, wa, u"\U0001F44D"_s);

        QTRY_COMPARE(f.commands(u"react"_s).size(), 1);
        const QJsonObject expected { { "cmd", "react" },
                                     { "chatId", "222@s.whatsapp.net" },
                                     { "messageId", "3EB0AB" },
                                     { "fromMe", fromMe },
                                     { "emoji", u"\U0001F44D"_s } };
        QCOMPARE(f.commands(u"react"_s, beta.slug), QList<QJsonObject>({ expected }));
        QCOMPARE(f.database.engineScalar(u"SELECT reaction FROM unified_message WHERE id='wa:msg:3EB0AB'"_s),
                 std::optional<QString>(u"\U0001F44D"_s));
        // The raised revision reads the thread again.
        QTRY_COMPARE(f.thread.rows().constFirst().reaction, u"\U0001F44D"_s);
        f.settle();
    }

    void reactionThatCannotBeWrittenStoresNothing()
    {
        ThreadFixture f;
        const Account account = f.addAccount(u"Sales"_s);
        const QString chat = f.addConversation(wa, account.slug, personal, u"Ada"_s, 1000);
        f.addMessage(chat, u"wa:msg:M1"_s, 900, u"hi"_s);
        f.open(personalContact);
        QCOMPARE(f.thread.rows().size(), 1);

        f.thread.reactToMessage(u"wa:msg:M1"_s, u"IN"_s, wa, u"\u2764"_s);
        QCOMPARE(f.thread.sendError(), std::optional<QString>(u"Account sales is not connected"_s));
        QCOMPARE(f.database.engineScalar(u"SELECT COALESCE(reaction,'') FROM unified_message WHERE id='wa:msg:M1'"_s),
                 std::optional<QString>(QString()));
    }

    void loadMoreCallAndCopyGoToTheWhatsAppChatAndTheDesktop()
    {
        ThreadFixture f;
        const Account account = f.addAccount(u"Sales"_s, Channel::WhatsApp, true);
        f.addConversation(wa, account.slug, personal, u"Ada"_s, 1000, 4);
        f.open(personalContact);

        f.thread.loadMore();
        QTRY_COMPARE(f.commands(u"loadMore"_s).size(), 1);
        QCOMPARE(f.commands(u"loadMore"_s).constFirst().value(u"count"_s).toInt(), ThreadPaneController::loadMoreCount);

        f.thread.call();
        QCOMPARE(f.opened, QList<QUrl>({ QUrl(u"https://wa.me/15551234567"_s) }));

        f.thread.copyText(u"some text"_s);
        QCOMPARE(f.copied, QStringList({ u"some text"_s }));

        // A group chat has no number to call.
        f.database.engineExec(u"UPDATE unified_conversation SET external_id='120363-1@g.us'"_s);
        f.thread.call();
        QCOMPARE(f.opened.size(), 1);

        // The engine gone: older history reports it.
        f.manager.stop(account);
        f.database.engineExec(u"UPDATE unified_conversation SET external_id='%1'"_s.arg(personal));
        f.thread.loadMore();
        QCOMPARE(f.thread.sendError(), std::optional<QString>(u"Account sales is not connected"_s));
    }

    void forwardQueuesAPendingDraftToTheTargetsNewestChat()
    {
        ThreadFixture f;
        f.addConversation(wa, u"a"_s, u"old-chat"_s, u"Bo"_s, 1000);
        const QString newest = f.addConversation(u"TELEGRAM"_s, u"t"_s, u"new-chat"_s, u"Bo"_s, 2000);
        f.database.engineExec(
            u"UPDATE unified_conversation SET contact_id='ct:WHATSAPP:old-chat' WHERE id='%1';"_s.arg(newest));

        f.thread.forwardMessage(u"ct:WHATSAPP:old-chat"_s, u"fwd text"_s);
        QCOMPARE(f.dispatcher.pendingDrafts().size(), 1);
        const PendingDraft draft = f.dispatcher.pendingDrafts().constFirst();
        QCOMPARE(draft.conversationId, newest);
        QCOMPARE(draft.source, u"forward"_s);
        QCOMPARE(draft.body, u"fwd text"_s);

        f.thread.forwardMessage(u"ct:WHATSAPP:nobody"_s, u"lost"_s);
        QCOMPARE(f.dispatcher.pendingDrafts().size(), 1);
    }

    void deletedMessageLeavesTheThread()
    {
        ThreadFixture f;
        const QString chat = f.addConversation(wa, u"a"_s, u"ada"_s, u"Ada"_s, 1000);
        f.addMessage(chat, u"wa:msg:A"_s, 900, u"keep"_s);
        f.addMessage(chat, u"wa:msg:B"_s, 950, u"drop"_s);
        f.open(u"ct:WHATSAPP:ada"_s);
        QCOMPARE(f.thread.rows().size(), 2);

        f.thread.deleteMessage(u"wa:msg:B"_s);
        QTRY_COMPARE(f.thread.rows().size(), 1);
        QCOMPARE(f.thread.rows().constFirst().id, u"wa:msg:A"_s);
        f.settle();
    }

    void pressesUnderAHeldLock_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* action : { "Marking the conversation read", "Deleting the message", "Queueing the draft",
                                    "Reacting to the message" })
            QTest::newRow(action) << QString::fromLatin1(action);
    }

    // Another program holds the write lock: a press in the thread waits for it only briefly, stores nothing and
    // says the database is busy; the same press once the lock is free is stored.
    void pressesUnderAHeldLock()
    {
        QFETCH(QString, action);
        ThreadFixture f;
        const Account account = f.addAccount(u"Sales"_s, Channel::WhatsApp, true);
        const QString chat = f.addConversation(wa, account.slug, personal, u"Ada"_s, 1000);
        f.addMessage(chat, u"wa:msg:M1"_s, 900, u"hi"_s);
        f.open(personalContact);
        QCOMPARE(f.thread.rows().size(), 1);
        f.database.engineExec(u"UPDATE unified_conversation SET unread=2;"_s);
        f.database.db().setBusyTimeout(100);
        const auto press = [&] {
            if (action == u"Marking the conversation read"_s)
                f.thread.markContactRead(f.contact(personalContact));
            else if (action == u"Deleting the message"_s)
                f.thread.deleteMessage(u"wa:msg:M1"_s);
            else if (action == u"Queueing the draft"_s)
                f.thread.forwardMessage(personalContact, u"fwd"_s);
            else
                f.thread.reactToMessage(u"wa:msg:M1"_s, u"IN"_s, wa, u"\u2764"_s);
        };
        const QString stored = u"SELECT (SELECT unread FROM unified_conversation) "
                               "|| (SELECT COUNT(*) || COALESCE(MAX(reaction), '') FROM unified_message "
                               "    WHERE deleted_at IS NULL) "
                               "|| (SELECT COUNT(*) FROM outbound_draft);"_s;
        const std::optional<QString> before = f.database.engineScalar(stored);
        QVERIFY(before);

        QVERIFY(f.database.engineExec(u"BEGIN IMMEDIATE;"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"LocalDB.Press: "_s + action + u" failed: .*"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"ThreadPaneController.*"_s + action + u" failed"_s));
        press();
        QVERIFY(f.database.engineExec(u"COMMIT;"_s));
        QCOMPARE(f.thread.sendError().value_or(QString()),
                 action + u" failed: the database is busy (another program is writing)"_s);
        QCOMPARE(f.database.engineScalar(stored), before);

        press();
        QVERIFY(f.database.engineScalar(stored) != before);
        f.settle();
    }
};

PAVONET_TEST_CLASS(TestThreadPaneController)
} // namespace TestThreadPaneControllerFile
#include "TestThreadPaneController.moc"
