#include "TestRegistry.h"

#include "EngineWriter.h"
#include "db/MessageQueries.h"
#include "db/MessageRows.h"
#include "doubles/TempDatabase.h"

#include <QSettings>
#include <QtTest>

namespace TestMessageQueriesFile {
namespace {

constexpr qint64 baseTime = 1700000000000;

void addConversation(TempDatabase& t, const QString& id, const QString& contactId, const QString& channel = "WHATSAPP",
                     const QString& deletedAt = QStringLiteral("NULL"))
{
    t.engineExec(
        QStringLiteral("INSERT INTO unified_conversation(id, channel, account_id, external_id, last_ts, "
                       "contact_id, deleted_at) VALUES('%1', '%2', 'acme', 'chat-%1', 1, %3, %4);")
            .arg(id, channel, contactId.isEmpty() ? QStringLiteral("NULL") : "'" + contactId + "'", deletedAt));
}

// A message as ingestion stores it; `body` is SQL (NULL or a quoted text).
void addMessage(TempDatabase& t, const QString& id, const QString& conversationId, qint64 ts,
                const QString& body = QStringLiteral("'hi'"), const QString& deletedAt = QStringLiteral("NULL"))
{
    t.engineExec(QStringLiteral("INSERT INTO unified_message(id, conversation_id, direction, body, ts, "
                                "provider_msg_id, deleted_at) VALUES('%1', '%2', 'IN', %3, %4, 'p-%1', %5);")
                     .arg(id, conversationId, body)
                     .arg(ts)
                     .arg(deletedAt));
}

void addTranscript(TempDatabase& t, const QString& messageId, const QString& text)
{
    t.engineExec(QStringLiteral("INSERT INTO audio_transcript(message_id, transcript, created_at, updated_at) "
                                "VALUES('%1', '%2', 1, 1);")
                     .arg(messageId, text));
}

QStringList threadIds(const QList<UnifiedMsgRow>& rows)
{
    QStringList ids;
    for (const UnifiedMsgRow& row : rows)
        ids << row.id;
    return ids;
}

QStringList hitIds(const QList<MessageHit>& hits)
{
    QStringList ids;
    for (const MessageHit& hit : hits)
        ids << hit.id;
    return ids;
}

} // namespace

class TestMessageQueries final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    // A chat shows its latest messages: the newest `limit` rows, oldest at the top.
    void threadShowsTheNewestMessagesOldestFirst_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");

        QTest::newRow("1500 messages, newest 1000") << 1500 << 1000 << 500 << 1499;
        QTest::newRow("fewer than the limit") << 3 << 1000 << 0 << 2;
        QTest::newRow("exactly the limit") << 10 << 10 << 0 << 9;
        QTest::newRow("limit of one") << 10 << 1 << 9 << 9;
    }

    void threadShowsTheNewestMessagesOldestFirst()
    {
        QFETCH(int, count);
        QFETCH(int, limit);
        QFETCH(int, first);
        QFETCH(int, last);

        TempDatabase t;
        addConversation(t, QStringLiteral("c1"), QStringLiteral("ct:A"));
        addConversation(t, QStringLiteral("c2"), QStringLiteral("ct:A"), QStringLiteral("SMS"));
        QStringList values;
        // Alternate the two conversations; insert newest first so the row order does not give the answer away.
        for (int i = count - 1; i >= 0; --i) {
            values << QStringLiteral("('m%1', '%2', 'IN', 'body %1', %3)")
                          .arg(i, 4, 10, QLatin1Char('0'))
                          .arg(i % 2 ? QStringLiteral("c2") : QStringLiteral("c1"))
                          .arg(1000 + i);
        }
        t.engineExec(QStringLiteral("INSERT INTO unified_message(id, conversation_id, direction, body, ts) VALUES ")
                     + values.join(QLatin1Char(',')) + QLatin1Char(';'));

        QStringList expected;
        for (int i = first; i <= last; ++i)
            expected << QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0'));
        QCOMPARE(threadIds(MessageQueries(t.db()).fetchUnifiedThread(QStringLiteral("ct:A"), limit)), expected);
    }

    void threadLeavesOutDeletedMessagesOnly()
    {
        TempDatabase t;
        addConversation(t, QStringLiteral("c1"), QStringLiteral("ct:A"));
        addConversation(t, QStringLiteral("gone"), QStringLiteral("ct:A"), "WHATSAPP", QStringLiteral("5"));
        addConversation(t, QStringLiteral("other"), QStringLiteral("ct:B"));
        addMessage(t, QStringLiteral("m1"), QStringLiteral("c1"), 10);
        addMessage(t, QStringLiteral("m2"), QStringLiteral("c1"), 20, QStringLiteral("'bye'"), QStringLiteral("7"));
        addMessage(t, QStringLiteral("m3"), QStringLiteral("gone"), 30);
        addMessage(t, QStringLiteral("m4"), QStringLiteral("other"), 40);
        // Equal times keep the order the messages arrived in.
        addMessage(t, QStringLiteral("m6"), QStringLiteral("c1"), 50);
        addMessage(t, QStringLiteral("m5"), QStringLiteral("c1"), 50);
        QCOMPARE(threadIds(MessageQueries(t.db()).fetchUnifiedThread(QStringLiteral("ct:A"), 1000)),
                 (QStringList { "m1", "m3", "m6", "m5" }));
        QCOMPARE(threadIds(MessageQueries(t.db()).fetchUnifiedThread(QStringLiteral("ct:A"), 2)),
                 (QStringList { "m6", "m5" }));
    }

    void threadRowFields()
    {
        TempDatabase t;
        addConversation(t, QStringLiteral("c1"), QStringLiteral("ct:A"), QStringLiteral("TELEGRAM"));
        addMessage(t, QStringLiteral("bare"), QStringLiteral("c1"), 10, QStringLiteral("NULL"));
        t.engineExec(QStringLiteral("UPDATE unified_message SET provider_msg_id=NULL WHERE id='bare';"));
        t.engineExec(QStringLiteral("INSERT INTO unified_message(id, conversation_id, direction, body, sender, ts, "
                                    "provider_msg_id, media_type, media_path, status, reaction) VALUES('full', 'c1', "
                                    "'OUT', 'hello', 'me', 20, 'p-9', 'audio', '/m/a.ogg', 3, '\U0001F44D');"));
        addTranscript(t, QStringLiteral("full"), QStringLiteral("spoken words"));

        const QList<UnifiedMsgRow> rows = MessageQueries(t.db()).fetchUnifiedThread(QStringLiteral("ct:A"), 10);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0),
                 (UnifiedMsgRow { "bare", "IN", "", "TELEGRAM", "acme", "chat-c1", "", 10, std::nullopt, std::nullopt,
                                  "", 0, "", std::nullopt }));
        QCOMPARE(
            rows.at(1),
            (UnifiedMsgRow { "full", "OUT", "hello", "TELEGRAM", "acme", "chat-c1", "p-9", 20, QStringLiteral("audio"),
                             QStringLiteral("/m/a.ogg"), "me", 3, "\U0001F44D", QStringLiteral("spoken words") }));
    }

    void threadReadCutsLongBodiesAtItsLimit_data()
    {
        QTest::addColumn<QString>("body"); // SQL
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("cut");
        QTest::newRow("shorter") << QStringLiteral("'abcd'") << QStringLiteral("abcd") << false;
        QTest::newRow("at the limit") << QStringLiteral("'abcde'") << QStringLiteral("abcde") << false;
        QTest::newRow("longer") << QStringLiteral("'abcdefgh'") << QStringLiteral("abcde") << true;
        QTest::newRow("none") << QStringLiteral("NULL") << QString() << false;
        // Characters as SQLite counts them: an emoji outside the basic plane is one.
        QTest::newRow("emoji at the limit") << QStringLiteral("'\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600'")
                                            << QStringLiteral("\U0001F600").repeated(5) << false;
        QTest::newRow("emoji past the limit")
            << QStringLiteral("'\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600'")
            << QStringLiteral("\U0001F600").repeated(5) << true;
    }

    void threadReadCutsLongBodiesAtItsLimit()
    {
        QFETCH(QString, body);
        QFETCH(QString, read);
        QFETCH(bool, cut);
        TempDatabase t;
        addConversation(t, QStringLiteral("c1"), QStringLiteral("ct:A"));
        addMessage(t, QStringLiteral("m1"), QStringLiteral("c1"), 10, body);
        MessageQueries queries(t.db());
        const QList<UnifiedMsgRow> rows = queries.fetchUnifiedThread(QStringLiteral("ct:A"), 10, 5);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).body, read);
        QCOMPARE(rows.at(0).bodyCut, cut);
        // Read whole on its own, and in the thread without a limit.
        const QString whole = queries.fetchUnifiedThread(QStringLiteral("ct:A"), 10).at(0).body;
        QVERIFY(!queries.fetchUnifiedThread(QStringLiteral("ct:A"), 10).at(0).bodyCut);
        QVERIFY(whole.startsWith(read));
        QCOMPARE(queries.messageBody(QStringLiteral("m1")), std::optional<QString>(whole));
        QCOMPARE(queries.messageBody(QStringLiteral("m2")), std::nullopt);
    }

    void searchFindsBodiesAndTranscripts_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("hits");

        QTest::newRow("body") << "pricing" << QStringList { "body" };
        QTest::newRow("letter case of ASCII is ignored") << "PRICING" << QStringList { "body" };
        QTest::newRow("voice note found by its transcript") << "quarterly" << QStringList { "voice" };
        QTest::newRow("transcript match of a message with a body") << "hidden words" << QStringList { "both" };
        QTest::newRow("percent is a wildcard") << "pri%ng" << QStringList { "body" };
        QTest::newRow("underscore is a wildcard") << "pric_ng" << QStringList { "body" };
        QTest::newRow("everything, newest first") << "" << QStringList { "both", "voice", "body", "orphan", "accent" };
        QTest::newRow("deleted message") << "deleted" << QStringList {};
        QTest::newRow("deleted conversation") << "archive me" << QStringList {};
        QTest::newRow("two letters") << "pr" << QStringList { "body" };
        QTest::newRow("wildcards leave no three letters") << "p_i%i%g" << QStringList { "body" };
        QTest::newRow("letters in a different order") << "pricnig" << QStringList {};
        // LIKE folds ASCII letters only.
        QTest::newRow("accented letters as stored") << "\u00c4rger" << QStringList { "accent" };
        QTest::newRow("accented letters in another case") << "\u00e4rger" << QStringList {};
    }

    void searchFindsBodiesAndTranscripts()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, hits);
        TempDatabase t;
        addConversation(t, QStringLiteral("c1"), QStringLiteral("ct:A"));
        addConversation(t, QStringLiteral("gone"), QStringLiteral("ct:A"), "WHATSAPP", QStringLiteral("5"));
        addConversation(t, QStringLiteral("loose"), QString());
        addMessage(t, QStringLiteral("orphan"), QStringLiteral("loose"), 5, QStringLiteral("'no contact'"));
        addMessage(t, QStringLiteral("body"), QStringLiteral("c1"), 10, QStringLiteral("'our pricing sheet'"));
        addMessage(t, QStringLiteral("voice"), QStringLiteral("c1"), 20, QStringLiteral("''"));
        addTranscript(t, QStringLiteral("voice"), QStringLiteral("the quarterly numbers"));
        addMessage(t, QStringLiteral("both"), QStringLiteral("c1"), 30, QStringLiteral("'see attachment'"));
        addTranscript(t, QStringLiteral("both"), QStringLiteral("hidden words"));
        addMessage(t, QStringLiteral("silent"), QStringLiteral("c1"), 40, QStringLiteral("NULL"));
        addMessage(t, QStringLiteral("removed"), QStringLiteral("c1"), 50, QStringLiteral("'deleted text'"),
                   QStringLiteral("9"));
        addTranscript(t, QStringLiteral("removed"), QStringLiteral("deleted text"));
        addMessage(t, QStringLiteral("archived"), QStringLiteral("gone"), 60, QStringLiteral("'archive me'"));
        addMessage(t, QStringLiteral("accent"), QStringLiteral("c1"), 1, QStringLiteral("'\u00c4rger im B\u00fcro'"));
        QCOMPARE(hitIds(MessageQueries(t.db()).searchMessages(query, 60)), hits);
    }

    void searchHitFields()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral("INSERT INTO contact(id, display_name) VALUES('ct:A', 'Ann'), ('ct:N', NULL), "
                                    "('ct:E', '  ');"));
        addConversation(t, QStringLiteral("a"), QStringLiteral("ct:A"));
        addConversation(t, QStringLiteral("n"), QStringLiteral("ct:N"), QStringLiteral("SMS"));
        addConversation(t, QStringLiteral("e"), QStringLiteral("ct:E"));
        addConversation(t, QStringLiteral("x"), QStringLiteral("ct:X"));
        addConversation(t, QStringLiteral("loose"), QString());
        addMessage(t, QStringLiteral("ma"), QStringLiteral("a"), 50, QStringLiteral("''"));
        addTranscript(t, QStringLiteral("ma"), QStringLiteral("call me"));
        addMessage(t, QStringLiteral("mn"), QStringLiteral("n"), 40);
        addMessage(t, QStringLiteral("me"), QStringLiteral("e"), 30);
        addMessage(t, QStringLiteral("mx"), QStringLiteral("x"), 20);
        addMessage(t, QStringLiteral("ml"), QStringLiteral("loose"), 10);

        const QList<MessageHit> hits = MessageQueries(t.db()).searchMessages(QString(), 60);
        QCOMPARE(hits.size(), 5);
        QCOMPARE(hits.at(0), (MessageHit { "ma", "ct:A", "Ann", "WHATSAPP", "call me", 50, "IN" }));
        // Without a name the contact id is shown through the name rules; a blank name reads "Unknown".
        QCOMPARE(hits.at(1).contactName, QStringLiteral("ct:N"));
        QCOMPARE(hits.at(1).channel, QStringLiteral("SMS"));
        QCOMPARE(hits.at(2).contactName, QStringLiteral("Unknown"));
        QCOMPARE(hits.at(3).contactName, QStringLiteral("ct:X"));
        QCOMPARE(hits.at(4).contactId, QString());
        QCOMPARE(hits.at(4).contactName, QStringLiteral("Unknown"));
        QCOMPARE(MessageQueries(t.db()).searchMessages(QString(), 2).size(), 2);
    }

    void reactionsMediaAndDeletion()
    {
        TempDatabase t;
        addConversation(t, QStringLiteral("c1"), QStringLiteral("ct:A"));
        addMessage(t, QStringLiteral("m1"), QStringLiteral("c1"), 10);
        addMessage(t, QStringLiteral("m2"), QStringLiteral("c1"), 20);
        // The engine stored the same provider message twice (two accounts in one chat).
        t.engineExec(QStringLiteral("UPDATE unified_message SET provider_msg_id='shared', media_type='image';"));
        addTranscript(t, QStringLiteral("m1"), QStringLiteral("kept"));
        t.db().setClock([] { return baseTime; });
        const auto column = [&](const QString& id, const QString& expression) {
            return t.engineScalar(QStringLiteral("SELECT %1 FROM unified_message WHERE id='%2';").arg(expression, id))
                .value_or(QStringLiteral("<null>"));
        };

        QVERIFY(MessageQueries(t.db()).setReaction(QStringLiteral("m1"), QStringLiteral("\u2764")).ok());
        QCOMPARE(column("m1", "reaction||'|'||updated_at"), QStringLiteral("\u2764|%1").arg(baseTime));
        QCOMPARE(column("m2", "COALESCE(reaction,'-')"), QStringLiteral("-"));
        QVERIFY(MessageQueries(t.db())
                    .setReactionByProviderMsgId(QStringLiteral("shared"), QStringLiteral("\U0001F44D"))
                    .ok());
        QCOMPARE(column("m1", "reaction"), QStringLiteral("\U0001F44D"));
        QCOMPARE(column("m2", "reaction"), QStringLiteral("\U0001F44D"));
        QVERIFY(MessageQueries(t.db()).setReaction(QStringLiteral("m1"), QString()).ok());
        QCOMPARE(MessageQueries(t.db()).fetchUnifiedThread(QStringLiteral("ct:A"), 10).value(0).reaction, QString());

        QVERIFY(MessageQueries(t.db())
                    .updateMessageMedia(QStringLiteral("shared"), std::nullopt, QStringLiteral("/media/1.jpg"))
                    .ok());
        QCOMPARE(column("m1", "media_type||'|'||media_path"), QStringLiteral("image|/media/1.jpg"));
        QVERIFY(
            MessageQueries(t.db())
                .updateMessageMedia(QStringLiteral("shared"), QStringLiteral("video"), QStringLiteral("/media/2.mp4"))
                .ok());
        QCOMPARE(column("m2", "media_type||'|'||media_path"), QStringLiteral("video|/media/2.mp4"));

        QVERIFY(MessageQueries(t.db()).deleteMessageLocal(QStringLiteral("m1")).ok());
        QCOMPARE(column("m1", "deleted_at"), QString::number(baseTime));
        QCOMPARE(threadIds(MessageQueries(t.db()).fetchUnifiedThread(QStringLiteral("ct:A"), 10)),
                 QStringList { "m2" });
        QVERIFY(hitIds(MessageQueries(t.db()).searchMessages(QStringLiteral("kept"), 10)).isEmpty());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT transcript FROM audio_transcript WHERE message_id='m1';")),
                 QStringLiteral("kept"));
    }

    void transcriptsAreStoredOncePerMessage()
    {
        TempDatabase t;
        t.db().setClock([] { return baseTime; });
        QVERIFY(MessageQueries(t.db())
                    .storeAudioTranscript(
                        QStringLiteral("m1"), QStringLiteral("/audio/1.ogg"), QStringLiteral("first"),
                        { QStringLiteral("speech/base"), QStringLiteral("0123456789abcdef"), QStringLiteral("en") })
                    .ok());
        const auto row = [&] {
            return t.engineScalar(QStringLiteral("SELECT workspace_id||'|'||audio_path||'|'||transcript||'|'||model||"
                                                 "'|'||created_at||'|'||updated_at FROM audio_transcript;"));
        };
        QCOMPARE(row(), QStringLiteral("local|/audio/1.ogg|first|speech/base:en@0123456789|%1|%1").arg(baseTime));

        t.db().setClock([] { return baseTime + 5; });
        QVERIFY(
            MessageQueries(t.db())
                .storeAudioTranscript(QStringLiteral("m1"), std::nullopt, QStringLiteral("second"),
                                      { QStringLiteral("speech/small"), QStringLiteral("abc"), QStringLiteral("de") })
                .ok());
        QCOMPARE(row(),
                 QStringLiteral("local|/audio/1.ogg|second|speech/small:de@abc|%1|%2").arg(baseTime).arg(baseTime + 5));
        QVERIFY(
            MessageQueries(t.db())
                .storeAudioTranscript(QStringLiteral("m1"), QStringLiteral("/audio/2.ogg"), QStringLiteral("third"),
                                      { QStringLiteral("speech/small"), QStringLiteral("abc"), QStringLiteral("de") })
                .ok());
        QVERIFY(row()->startsWith(QStringLiteral("local|/audio/2.ogg|third|")));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM audio_transcript;")), QStringLiteral("1"));
    }

    // The search index follows every writer of the file: the engine's inserts, upserts, edits and deletes, and the
    // application's transcripts. FTS5 checks the index against the rows themselves.
    void searchIndexFollowsEveryWriter()
    {
        TempDatabase t;
        const auto search
            = [&](const QString& query) { return hitIds(MessageQueries(t.db()).searchMessages(query, 60)); };
        const auto indexed = [&](const QString& table, const QString& column, const QString& text) {
            return t.engineScalar(
                QStringLiteral("SELECT COUNT(*) FROM %1_fts WHERE %2 LIKE '%%3%';").arg(table, column, text));
        };
        addConversation(t, QStringLiteral("c1"), QStringLiteral("ct:A"));
        addMessage(t, QStringLiteral("m1"), QStringLiteral("c1"), 10, QStringLiteral("'quarterly numbers'"));
        addMessage(t, QStringLiteral("m2"), QStringLiteral("c1"), 20, QStringLiteral("'see you soon'"));
        addMessage(t, QStringLiteral("m3"), QStringLiteral("c1"), 30, QStringLiteral("NULL"));
        addTranscript(t, QStringLiteral("m3"), QStringLiteral("the quokka said"));
        QCOMPARE(indexed("unified_message", "body", "quarterly"), QStringLiteral("1"));
        QCOMPARE(search(QStringLiteral("quarterly")), QStringList { "m1" });
        QCOMPARE(search(QStringLiteral("quokka")), QStringList { "m3" });

        t.engineExec(QStringLiteral("UPDATE unified_message SET body='annual numbers' WHERE id='m1';"
                                    "UPDATE unified_message SET reaction='x', body=body WHERE id='m2';"
                                    "INSERT INTO unified_message(id, conversation_id, direction, body, ts) "
                                    "VALUES('m2', 'c1', 'IN', 'see you later', 21) ON CONFLICT(id) DO UPDATE SET "
                                    "body=excluded.body, ts=excluded.ts;"
                                    "INSERT INTO unified_message(id, conversation_id, direction, body, ts) "
                                    "VALUES('m4', 'c1', 'OUT', 'gone soon', 40);"
                                    "DELETE FROM unified_message WHERE id='m4';"));
        QVERIFY(
            MessageQueries(t.db())
                .storeAudioTranscript(QStringLiteral("m3"), std::nullopt, QStringLiteral("the wombat said"),
                                      { QStringLiteral("speech/base"), QStringLiteral("abc"), QStringLiteral("en") })
                .ok());
        QVERIFY(
            MessageQueries(t.db())
                .storeAudioTranscript(QStringLiteral("m9"), std::nullopt, QStringLiteral("wombat again"),
                                      { QStringLiteral("speech/base"), QStringLiteral("abc"), QStringLiteral("en") })
                .ok());
        t.engineExec(QStringLiteral("DELETE FROM audio_transcript WHERE message_id='m9';"));

        QCOMPARE(search(QStringLiteral("quarterly")), QStringList {});
        QCOMPARE(search(QStringLiteral("annual")), QStringList { "m1" });
        QCOMPARE(search(QStringLiteral("you later")), QStringList { "m2" });
        QCOMPARE(search(QStringLiteral("soon")), QStringList {});
        QCOMPARE(search(QStringLiteral("quokka")), QStringList {});
        QCOMPARE(search(QStringLiteral("wombat")), QStringList { "m3" });
        QCOMPARE(indexed("unified_message", "body", "soon"), QStringLiteral("0"));
        QCOMPARE(indexed("audio_transcript", "transcript", "wombat"), QStringLiteral("1"));
        for (const QString table : { "unified_message_fts", "audio_transcript_fts" })
            QVERIFY(t.engineExec(QStringLiteral("INSERT INTO %1(%1, rank) VALUES('integrity-check', 1);").arg(table)));
    }

    // Whichever way a search goes (through the index for a rare text, through the newest messages for a common
    // one, over everything for a text common only in old messages, or a text too short for the index), it gives
    // what one LIKE over every message gives.
    void searchAgreesWithAScanOfEveryMessage_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("limit");

        QTest::newRow("rare") << "zebra" << 60;
        QTest::newRow("rare, in transcripts too") << "falcon" << 60;
        QTest::newRow("common lately") << "common" << 60;
        QTest::newRow("common only long ago") << "ancient" << 60;
        QTest::newRow("common, fewer hits than asked") << "ancient" << 9000;
        QTest::newRow("short") << "ze" << 60;
        QTest::newRow("wildcard between runs") << "zeb%ra" << 60;
        QTest::newRow("nothing") << "nowhere" << 60;
    }

    void searchAgreesWithAScanOfEveryMessage()
    {
        QFETCH(QString, query);
        QFETCH(int, limit);
        TempDatabase t;
        addConversation(t, QStringLiteral("c1"), QStringLiteral("ct:A"));
        // 30,000 messages, newest last: "ancient" in 5,000 of the oldest, "common" in every third, "zebra" and
        // "falcon" now and then, and voice notes whose transcripts speak of falcons.
        t.engineExec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000)\n"
                                    "INSERT INTO unified_message(id, conversation_id, direction, body, ts)\n"
                                    "SELECT 'm' || i, 'c1', 'IN', CASE\n"
                                    "  WHEN i <= 5000 THEN 'an ancient note ' || i\n"
                                    "  WHEN i % 997 = 0 THEN 'a zebra ' || i\n"
                                    "  WHEN i % 1009 = 0 THEN ''\n"
                                    "  WHEN i % 3 = 0 THEN 'common words ' || i\n"
                                    "  WHEN i % 501 = 0 THEN 'Falcon ' || i\n"
                                    "  ELSE 'plain ' || i END, i FROM n;\n"
                                    "INSERT INTO audio_transcript(message_id, transcript, created_at, updated_at)\n"
                                    "SELECT id, 'a falcon flew', 1, 1 FROM unified_message WHERE body='';"));

        const QString pattern = QLatin1Char('%') + query + QLatin1Char('%');
        const QStringList expected
            = t.db().select(QStringLiteral("SELECT m.id FROM unified_message m\n"
                                           "JOIN unified_conversation cc ON m.conversation_id=cc.id\n"
                                           "LEFT JOIN audio_transcript at ON at.message_id=m.id\n"
                                           "WHERE m.deleted_at IS NULL AND cc.deleted_at IS NULL\n"
                                           "  AND (m.body LIKE ? OR at.transcript LIKE ?)\n"
                                           "  AND COALESCE(NULLIF(m.body,''), at.transcript, '') != ''\n"
                                           "ORDER BY m.ts DESC LIMIT ?;"),
                            { pattern, pattern, limit }, [](const Statement& row) { return row.text(0); });
        QCOMPARE(hitIds(MessageQueries(t.db()).searchMessages(query, limit)), expected);
    }

    // The engine keeps adding messages to a busy chat while the thread is read, reacted to and pruned.
    void engineAddsMessagesWhileTheThreadIsRead()
    {
        TempDatabase t;
        addConversation(t, QStringLiteral("c1"), QStringLiteral("ct:A"));
        constexpr int engineMessages = 400;
        QStringList statements;
        for (int i = 0; i < engineMessages; ++i) {
            statements << QStringLiteral("INSERT INTO unified_message(id, conversation_id, direction, body, ts, "
                                         "provider_msg_id) VALUES('e%1', 'c1', 'IN', 'hello %1', %1, 'p-e%1');")
                              .arg(i);
        }
        EngineWriter engine(t.path(), statements);
        int deleted = 0;
        while (engine.running()) {
            const QList<UnifiedMsgRow> thread = MessageQueries(t.db()).fetchUnifiedThread(QStringLiteral("ct:A"), 50);
            for (qsizetype i = 1; i < thread.size(); ++i)
                QVERIFY(thread.at(i - 1).ts <= thread.at(i).ts);
            if (!thread.isEmpty()) {
                QVERIFY(MessageQueries(t.db()).setReaction(thread.last().id, QStringLiteral("\U0001F44D")).ok());
                if (thread.first().ts % 2 == 0 && deleted < 20) {
                    QVERIFY(MessageQueries(t.db()).deleteMessageLocal(thread.first().id).ok());
                    ++deleted;
                }
            }
        }
        QCOMPARE(engine.finish(), QStringList());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM unified_message;")),
                 QString::number(engineMessages));
        QCOMPARE(MessageQueries(t.db()).fetchUnifiedThread(QStringLiteral("ct:A"), 1000).size(),
                 engineMessages - deleted);
        QCOMPARE(MessageQueries(t.db()).fetchUnifiedThread(QStringLiteral("ct:A"), 1).value(0).id,
                 QStringLiteral("e%1").arg(engineMessages - 1));
    }
};

PAVONET_TEST_CLASS(TestMessageQueries)
} // namespace TestMessageQueriesFile
#include "TestMessageQueries.moc"
