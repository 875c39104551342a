#include "engines/EngineManager.h"

#include "EngineFixture.h"
#include "TestRegistry.h"
#include "engines/EngineCommands.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Noise, CRLF, characters split across writes, malformed and incomplete events, and the pairing story.
QString story()
{
    QFile file(QStringLiteral(PAVONET_SOURCE_DIR "/tests/engines/data/pairing-story.scenario"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QList<EngineEvent> allEvents(const QSignalSpy& spy)
{
    QList<EngineEvent> events;
    for (const QList<QVariant>& emission : spy)
        events += emission.at(1).value<QList<EngineEvent>>();
    return events;
}
} // namespace

class TestEngineManagerProtocol final : public QObject
{
    Q_OBJECT

private slots:
    void pairingStoryOverARealPipe()
    {
        EngineFixture f;
        f.fake.setScenario(story());
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        QStringList statuses;
        connect(&f.manager, &EngineManager::runtimeChanged, this, [&](const QUuid& id) {
            const QString status = waStatusRawValue(f.manager.runtime(id).status);
            if (id == account.id && (statuses.isEmpty() || statuses.last() != status))
                statuses << status;
        });
        QSignalSpy received(&f.manager, &EngineManager::eventsReceived);

        f.manager.start(account);
        QTRY_VERIFY(!f.fake.records("exit").isEmpty());
        QTRY_VERIFY(!f.manager.isRunning(account));

        QCOMPARE(statuses, QStringList({ "starting", "connecting", "needs_qr", "connected", "logged_out" }));
        const RuntimeState state = f.manager.runtime(account.id);
        QCOMPARE(state.lastLog, QString::fromUtf8("café €"));
        QVERIFY(!state.qr);
        QCOMPARE(state.userName, std::optional<QString>(QStringLiteral("Remy")));
        QCOMPARE(f.scheduler.pendingCount(), 0);

        const QList<EngineEvent> events = allEvents(received);
        QCOMPARE(events.size(), 2);
        for (const QList<QVariant>& emission : received)
            QCOMPARE(emission.at(0).toUuid(), account.id);
        const auto* first = std::get_if<MessageEvent>(&events.at(0));
        const auto* second = std::get_if<MessageEvent>(&events.at(1));
        QVERIFY(first && second);
        QCOMPARE(first->body, QStringLiteral("one"));
        QVERIFY(!first->ts);
        QCOMPARE(second->body, QString::fromUtf8("zwei ä"));
        QCOMPARE(second->ts, std::optional<qint64>(1700000000000));
    }

    void commandsCarryExactJsonKinds()
    {
        EngineFixture f;
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        f.manager.start(account);

        QVERIFY(f.manager.sendText(account, QStringLiteral("c@s"), QStringLiteral("hi \"you\"\nsecond line")));
        QVERIFY(f.manager.sendText(account, QStringLiteral("c@s"), QStringLiteral("draft text"), QStringLiteral("d1")));
        QVERIFY(f.manager.sendAudio(account, QStringLiteral("c@s"), QStringLiteral("/tmp/v.m4a")));
        f.manager.markRead(account, QStringLiteral("c@s"));
        QVERIFY(f.manager.loadMoreHistory(account, QStringLiteral("c@s"), 50));
        QVERIFY(
            f.manager.writeCommand(account, EngineCommands::downloadMedia("c@g", "M1", true, QStringLiteral("p@s"))));
        QVERIFY(f.manager.writeCommand(account, EngineCommands::downloadMedia("c@g", "M2", false, QString())));
        QVERIFY(f.manager.writeCommand(account, EngineCommands::draft("t1", "hello", "d2")));
        QVERIFY(f.manager.writeCommand(account, EngineCommands::react("c@s", "M3", false, "👍")));
        QVERIFY(f.manager.writeCommand(account, EngineCommands::fetchAvatar("j@s")));
        QVERIFY(f.manager.writeCommand(account, EngineCommands::sync()));

        const QList<QJsonObject> expected = {
            { { "cmd", "send" }, { "chatId", "c@s" }, { "text", "hi \"you\"\nsecond line" } },
            { { "cmd", "send" }, { "chatId", "c@s" }, { "text", "draft text" }, { "draftId", "d1" } },
            { { "cmd", "sendAudio" }, { "chatId", "c@s" }, { "path", "/tmp/v.m4a" } },
            { { "cmd", "markRead" }, { "chatId", "c@s" } },
            { { "cmd", "loadMore" }, { "chatId", "c@s" }, { "count", 50 } },
            { { "cmd", "downloadMedia" },
              { "chatId", "c@g" },
              { "messageId", "M1" },
              { "fromMe", true },
              { "participant", "p@s" } },
            { { "cmd", "downloadMedia" }, { "chatId", "c@g" }, { "messageId", "M2" }, { "fromMe", false } },
            { { "cmd", "draft" }, { "threadId", "t1" }, { "text", "hello" }, { "draftId", "d2" } },
            { { "cmd", "react" }, { "chatId", "c@s" }, { "messageId", "M3" }, { "fromMe", false }, { "emoji", "👍" } },
            { { "cmd", "fetchAvatar" }, { "jid", "j@s" } },
            { { "cmd", "sync" } },
        };
        QTRY_COMPARE(f.fake.commandLines().size(), expected.size());
        const QList<QByteArray> lines = f.fake.commandLines();
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // Compact, one line each, and equal kind for kind: 50 is not "50", true is not "true".
            QCOMPARE(lines.at(i), QJsonDocument(expected.at(i)).toJson(QJsonDocument::Compact));
            QCOMPARE(f.fake.commands().at(i), expected.at(i));
        }
    }

    void answersComeBackAsDataEvents()
    {
        EngineFixture f;
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        QSignalSpy received(&f.manager, &EngineManager::eventsReceived);
        f.manager.start(account);

        QVERIFY(f.manager.sendText(account, QStringLiteral("c@s"), QStringLiteral("hi"), QStringLiteral("d1")));
        QVERIFY(f.manager.writeCommand(account, EngineCommands::downloadMedia("c@g", "M1", false, std::nullopt)));

        QTRY_COMPARE(allEvents(received).size(), 3);
        const QList<EngineEvent> events = allEvents(received);
        QVERIFY(events.at(0)
                == EngineEvent(SendAckEvent { "d1", QStringLiteral("sent"), QStringLiteral("FAKE1"), {} }));
        QVERIFY(events.at(1) == EngineEvent(MediaEvent { "M1", "requested", {}, {}, {} }));
        QVERIFY(std::get<MediaEvent>(events.at(2)).mediaPath);
    }

    // What the demo's sample engines do: a send comes back as the outbound message, then its delivery status.
    void echoedSendsBecomeOutboundMessagesThatRiseToDelivered()
    {
        EngineFixture f;
        f.fake.setScenario(QStringLiteral("echo-sends"));
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        f.manager.start(account);
        QVERIFY(f.manager.sendText(account, QStringLiteral("c@s"), QStringLiteral("composer text")));
        QVERIFY(
            f.manager.sendText(account, QStringLiteral("c@s"), QStringLiteral("approved draft"), QStringLiteral("d1")));

        const QString rows = QStringLiteral(
            "SELECT group_concat(direction || '|' || body || '|' || status, ';') FROM "
            "(SELECT * FROM unified_message WHERE conversation_id='wa:acct:c@s' ORDER BY provider_msg_id)");
        QTRY_COMPARE(f.database.engineScalar(rows),
                     std::optional(QStringLiteral("OUT|composer text|3;OUT|approved draft|3")));
        QTRY_COMPARE(f.database.engineScalar(QStringLiteral("SELECT COUNT(*) FROM unified_message")),
                     std::optional(QStringLiteral("2")));
    }

    void writingWithoutAnEngineFailsWithItsLogLine()
    {
        EngineFixture f;
        const Account account = EngineFixture::account(QStringLiteral("work"));

        QTest::ignoreMessage(QtWarningMsg, "EngineManager.writeCommand: no running engine pipe for work cmd=sync");
        QVERIFY(!f.manager.writeCommand(account, EngineCommands::sync()));
        QTest::ignoreMessage(QtWarningMsg, "EngineManager.writeCommand: no running engine pipe for work cmd=unknown");
        QVERIFY(!f.manager.writeCommand(account, QJsonObject { { "cmd", 7 } }));
        QTest::ignoreMessage(QtWarningMsg, "EngineManager.writeCommand: no running engine pipe for work cmd=markRead");
        QTest::ignoreMessage(QtWarningMsg, "EngineManager.markRead: command write failed for work chatId=c@s");
        f.manager.markRead(account, QStringLiteral("c@s"));
        QTest::failOnWarning(QRegularExpression("."));
        QVERIFY(!f.manager.sendText(account, QStringLiteral("c@s"), QStringLiteral("hi")));
    }

    void commandWithAnUnrepresentableNumberIsRefused()
    {
        EngineFixture f;
        const Account account = EngineFixture::account(QStringLiteral("work"));
        f.manager.start(account);
        QTest::ignoreMessage(QtWarningMsg, "EngineManager.writeCommand: could not serialize cmd for work cmd=loadMore");
        QVERIFY(!f.manager.writeCommand(account, QJsonObject { { "cmd", "loadMore" }, { "count", qQNaN() } }));
    }

    void commandToAnEngineThatEndedFails()
    {
        EngineFixture f;
        f.fake.setScenario(QStringLiteral("write booting\\n\nexit 3\n"));
        const Account account = EngineFixture::account(QStringLiteral("work"));
        f.manager.start(account);
        QTRY_COMPARE(f.scheduler.pendingCount(), 1);
        QTest::ignoreMessage(QtWarningMsg, "EngineManager.writeCommand: no running engine pipe for work cmd=sync");
        QVERIFY(!f.manager.writeCommand(account, EngineCommands::sync()));
    }
};

PAVONET_TEST_CLASS(TestEngineManagerProtocol)
#include "TestEngineManagerProtocol.moc"
