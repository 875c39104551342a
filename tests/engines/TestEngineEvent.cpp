#include "engines/EngineEvent.h"

#include "TestRegistry.h"
#include "engines/RuntimeState.h"

#include <QtTest>

namespace TestEngineEventFile {
namespace {
// The expected outcome of a decode; wrapped so the test data table needs no ordering of events.
struct Expected
{
    std::optional<EngineEvent> event;
};

Expected none()
{
    return {};
}

Expected is(EngineEvent event)
{
    return { event };
}

std::optional<QString> text(const char* value)
{
    return QString::fromUtf8(value);
}

MessageEvent message(std::optional<qint64> ts = std::nullopt)
{
    MessageEvent event { "491701234567@s.whatsapp.net", "hi", "ABC", "IN", ts, {}, {}, {}, {}, false };
    return event;
}

const QByteArray minimalMessage = R"("type":"message","convExternalId":"491701234567@s.whatsapp.net","body":"hi",)"
                                  R"("providerMsgId":"ABC")";

QByteArray messageWith(const char* extra)
{
    return "{" + minimalMessage + extra + "}";
}
} // namespace

class TestEngineEvent final : public QObject
{
    Q_OBJECT

private slots:
    void payloadFollowsTheFirstSentinel_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<QByteArray>>("payload");
        QTest::newRow("bare") << QByteArray("@@PAVONET@@{}") << std::optional<QByteArray>("{}");
        QTest::newRow("after free text") << QByteArray("12:00 info @@PAVONET@@{\"a\":1}")
                                         << std::optional<QByteArray>("{\"a\":1}");
        QTest::newRow("second sentinel stays in the payload")
            << QByteArray("@@PAVONET@@x@@PAVONET@@y") << std::optional<QByteArray>("x@@PAVONET@@y");
        QTest::newRow("no sentinel") << QByteArray("{\"type\":\"log\"}") << std::optional<QByteArray>();
        QTest::newRow("partial sentinel") << QByteArray("@@PAVONET@{}") << std::optional<QByteArray>();
    }

    void payloadFollowsTheFirstSentinel()
    {
        QFETCH(QByteArray, line);
        QFETCH(std::optional<QByteArray>, payload);
        const std::optional<QByteArrayView> got = EngineEvents::payload(line);
        QCOMPARE(got.has_value(), payload.has_value());
        if (got)
            QCOMPARE(got->toByteArray(), *payload);
    }

    void decodesEveryEventWithItsKindRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Expected>("expected");

        QTest::newRow("qr") << QByteArray(R"({"type":"qr","qr":"2@abc"})") << is(QrEvent { text("2@abc") });
        QTest::newRow("qr not a text") << QByteArray(R"({"type":"qr","qr":5})") << is(QrEvent {});
        QTest::newRow("status open with user") << QByteArray(R"({"type":"status","state":"open","user":"Remy"})")
                                               << is(StatusEvent { "open", text("Remy") });
        QTest::newRow("status without state") << QByteArray(R"({"type":"status"})") << is(StatusEvent {});
        QTest::newRow("mcp") << QByteArray(
            "{\"type\":\"mcp\",\"state\":\"listening\",\"url\":\"http://127.0.0.1:9/mcp\"}")
                             << is(McpEvent { "listening", text("http://127.0.0.1:9/mcp") });
        QTest::newRow("log") << QByteArray(R"({"type":"log","msg":"synced"})") << is(LogEvent { "synced" });
        QTest::newRow("log msg not a text") << QByteArray(R"({"type":"log","msg":["x"]})") << is(LogEvent {});

        MessageEvent full { "c@g.us",      "body é",         "P1", "OUT", 1700000000123, text("Team"), text("Ann"),
                            text("image"), text("/m/p.jpg"), true };
        QTest::newRow("message, every field")
            << QByteArray(R"({"type":"message","convExternalId":"c@g.us","body":"body é","providerMsgId":"P1",)"
                          R"("direction":"OUT","ts":1700000000123,"convTitle":"Team","sender":"Ann",)"
                          R"("mediaType":"image","mediaPath":"/m/p.jpg","historical":true})")
            << is(full);
        QTest::newRow("message, required only") << messageWith("") << is(message());
        QTest::newRow("direction other than OUT is IN") << messageWith(R"(,"direction":"out")") << is(message());
        QTest::newRow("ts fraction cut off") << messageWith(R"(,"ts":1700000000123.9)") << is(message(1700000000123));
        QTest::newRow("negative ts cut toward zero") << messageWith(R"(,"ts":-5.7)") << is(message(-5));
        QTest::newRow("ts as text is absent") << messageWith(R"(,"ts":"1700000000123")") << is(message());
        QTest::newRow("ts beyond 64 bits is absent") << messageWith(R"(,"ts":1e300)") << is(message());
        QTest::newRow("ts at 2^63 is absent") << messageWith(R"(,"ts":9223372036854775808)") << is(message());
        QTest::newRow("optional texts of the wrong kind are absent")
            << messageWith(R"(,"convTitle":7,"sender":null,"mediaPath":false)") << is(message());
        QTest::newRow("historical as text is false") << messageWith(R"(,"historical":"true")") << is(message());
        QTest::newRow("message without body")
            << QByteArray(R"({"type":"message","convExternalId":"c","providerMsgId":"P"})")
            << is(IgnoredEvent { "message" });
        QTest::newRow("message id of the wrong kind")
            << QByteArray(R"({"type":"message","convExternalId":"c","body":"b","providerMsgId":12})")
            << is(IgnoredEvent { "message" });

        QTest::newRow("avatar") << QByteArray(R"({"type":"avatar","jid":"j","path":"/a.jpg"})")
                                << is(AvatarEvent { "j", "/a.jpg" });
        QTest::newRow("avatar without path")
            << QByteArray(R"({"type":"avatar","jid":"j"})") << is(IgnoredEvent { "avatar" });
        QTest::newRow("msgStatus") << QByteArray(R"({"type":"msgStatus","providerMsgId":"P","status":3})")
                                   << is(MsgStatusEvent { "P", 3 });
        QTest::newRow("msgStatus as text") << QByteArray(R"({"type":"msgStatus","providerMsgId":"P","status":"3"})")
                                           << is(IgnoredEvent { "msgStatus" });
        QTest::newRow("msgStatus with a fraction")
            << QByteArray(R"({"type":"msgStatus","providerMsgId":"P","status":2.5})")
            << is(IgnoredEvent { "msgStatus" });
        QTest::newRow("msgStatus out of range")
            << QByteArray(R"({"type":"msgStatus","providerMsgId":"P","status":1e30})")
            << is(IgnoredEvent { "msgStatus" });
        QTest::newRow("sendAck") << QByteArray(
            R"({"type":"sendAck","draftId":"d1","status":"sent","providerMsgId":"P","error":"x"})")
                                 << is(SendAckEvent { "d1", text("sent"), text("P"), text("x") });
        QTest::newRow("sendAck status of the wrong kind")
            << QByteArray(R"({"type":"sendAck","draftId":"d1","status":1})") << is(SendAckEvent { "d1", {}, {}, {} });
        QTest::newRow("sendAck without draft")
            << QByteArray(R"({"type":"sendAck","status":"sent"})") << is(IgnoredEvent { "sendAck" });
        QTest::newRow("reaction") << QByteArray(R"({"type":"reaction","targetProviderMsgId":"P","emoji":"👍"})")
                                  << is(ReactionEvent { "P", "👍" });
        QTest::newRow("reaction cleared")
            << QByteArray(R"({"type":"reaction","targetProviderMsgId":"P"})") << is(ReactionEvent { "P", "" });
        QTest::newRow("reaction without target")
            << QByteArray(R"({"type":"reaction","emoji":"x"})") << is(IgnoredEvent { "reaction" });
        QTest::newRow("media") << QByteArray(R"({"type":"media","providerMsgId":"P","state":"failed","error":"gone"})")
                               << is(MediaEvent { "P", "failed", {}, {}, text("gone") });
        QTest::newRow("media without id")
            << QByteArray(R"({"type":"media","state":"success"})") << is(IgnoredEvent { "media" });
        QTest::newRow("contactName") << QByteArray(R"({"type":"contactName","jid":"j","name":""})")
                                     << is(ContactNameEvent { "j", "" });
        QTest::newRow("contactName without name")
            << QByteArray(R"({"type":"contactName","jid":"j"})") << is(IgnoredEvent { "contactName" });
        QTest::newRow("phone") << QByteArray(R"({"type":"phone","jid":"j","phone":"+49 170"})")
                               << is(PhoneEvent { "j", "+49 170" });
        QTest::newRow("phone as number") << QByteArray(R"({"type":"phone","jid":"j","phone":49170})")
                                         << is(IgnoredEvent { "phone" });

        QTest::newRow("unknown type") << QByteArray(R"({"type":"presence"})") << is(IgnoredEvent { "presence" });
        QTest::newRow("CR before the line feed")
            << QByteArray("{\"type\":\"log\",\"msg\":\"m\"}\r") << is(LogEvent { "m" });
        QTest::newRow("type is a number") << QByteArray(R"({"type":5})") << none();
        QTest::newRow("no type") << QByteArray(R"({"qr":"x"})") << none();
        QTest::newRow("cut off") << QByteArray("{\"type\":\"log\",\"msg\":\"hal") << none();
        QTest::newRow("array") << QByteArray(R"([{"type":"log"}])") << none();
        QTest::newRow("empty") << QByteArray() << none();
        QTest::newRow("trailing text") << QByteArray(R"({"type":"log"} tail)") << none();
    }

    void decodesEveryEventWithItsKindRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(Expected, expected);
        const std::optional<EngineEvent> decoded = EngineEvents::decode(json);
        QCOMPARE(decoded.has_value(), expected.event.has_value());
        if (decoded) {
            QCOMPARE(decoded->index(), expected.event->index());
            QVERIFY(*decoded == *expected.event);
        }
    }

    void runtimeEventsChangeTheAccountState_data()
    {
        QTest::addColumn<RuntimeState>("before");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<RuntimeState>("after");
        QTest::addColumn<bool>("opened");

        const RuntimeState connecting { WAStatus::Connecting, {}, {}, {}, "" };
        const RuntimeState showingQr { WAStatus::NeedsQR, text("2@code"), {}, {}, "" };
        const RuntimeState connected { WAStatus::Connected, {}, text("Remy"), text("http://m"), "last" };

        QTest::newRow("qr shows the code")
            << connecting << QByteArray(R"({"type":"qr","qr":"2@code"})") << showingQr << false;
        QTest::newRow("close keeps the code on screen")
            << showingQr << QByteArray(R"({"type":"status","state":"close"})") << showingQr << false;
        QTest::newRow("close while connected reconnects")
            << connected << QByteArray(R"({"type":"status","state":"close"})")
            << RuntimeState { WAStatus::Connecting, {}, text("Remy"), text("http://m"), "last" } << false;
        QTest::newRow("open clears the code")
            << showingQr << QByteArray(R"({"type":"status","state":"open","user":"Remy"})")
            << RuntimeState { WAStatus::Connected, {}, text("Remy"), {}, "" } << true;
        QTest::newRow("open without user leaves no user")
            << connected << QByteArray(R"({"type":"status","state":"open"})")
            << RuntimeState { WAStatus::Connected, {}, {}, text("http://m"), "last" } << true;
        QTest::newRow("logged out") << showingQr << QByteArray(R"({"type":"status","state":"logged_out"})")
                                    << RuntimeState { WAStatus::LoggedOut, {}, {}, {}, "" } << false;
        QTest::newRow("connecting") << connected << QByteArray(R"({"type":"status","state":"connecting"})")
                                    << RuntimeState { WAStatus::Connecting, {}, text("Remy"), text("http://m"), "last" }
                                    << false;
        QTest::newRow("unknown state") << connected << QByteArray(R"({"type":"status","state":"syncing"})") << connected
                                       << false;
        QTest::newRow("mcp listening") << connecting
                                       << QByteArray(
                                              "{\"type\":\"mcp\",\"state\":\"listening\",\"url\":\"http://x/mcp\"}")
                                       << RuntimeState { WAStatus::Connecting, {}, {}, text("http://x/mcp"), "" }
                                       << false;
        QTest::newRow("mcp in another state")
            << connected << QByteArray(R"({"type":"mcp","state":"closed"})") << connected << false;
        QTest::newRow("log") << connected << QByteArray(R"({"type":"log","msg":"new"})")
                             << RuntimeState { WAStatus::Connected, {}, text("Remy"), text("http://m"), "new" }
                             << false;
        QTest::newRow("a data event leaves the state") << connected << messageWith("") << connected << false;
        QTest::newRow("an ignored event leaves the state")
            << connected << QByteArray(R"({"type":"avatar"})") << connected << false;
    }

    void runtimeEventsChangeTheAccountState()
    {
        QFETCH(RuntimeState, before);
        QFETCH(QByteArray, json);
        QFETCH(RuntimeState, after);
        QFETCH(bool, opened);
        const std::optional<EngineEvent> event = EngineEvents::decode(json);
        QVERIFY(event);
        RuntimeState state = before;
        QCOMPARE(EngineEvents::applyToRuntime(*event, state), opened);
        QCOMPARE(waStatusRawValue(state.status), waStatusRawValue(after.status));
        QVERIFY(state == after);
    }

    void dataEventsAreTheOnesIngestionApplies()
    {
        const QList<QByteArray> data = { messageWith(""),
                                         R"({"type":"avatar","jid":"j","path":"p"})",
                                         R"({"type":"msgStatus","providerMsgId":"P","status":1})",
                                         R"({"type":"sendAck","draftId":"d"})",
                                         R"({"type":"reaction","targetProviderMsgId":"P"})",
                                         R"({"type":"media","providerMsgId":"P"})",
                                         R"({"type":"contactName","jid":"j","name":"n"})",
                                         R"({"type":"phone","jid":"j","phone":"1"})" };
        for (const QByteArray& json : data)
            QVERIFY2(EngineEvents::isDataEvent(*EngineEvents::decode(json)), json.constData());
        for (const QByteArray& json :
             { QByteArray(R"({"type":"qr"})"), QByteArray(R"({"type":"log"})"), QByteArray(R"({"type":"message"})") })
            QVERIFY2(!EngineEvents::isDataEvent(*EngineEvents::decode(json)), json.constData());
    }

    void statusRawValuesRoundTrip()
    {
        const QStringList raws
            = { "stopped", "starting", "connecting", "needs_qr", "connected", "logged_out", "error" };
        for (int i = 0; i < raws.size(); ++i) {
            QCOMPARE(waStatusRawValue(WAStatus(i)), raws.at(i));
            QCOMPARE(waStatusFromRawValue(raws.at(i)), std::optional<WAStatus>(WAStatus(i)));
        }
        QVERIFY(!waStatusFromRawValue(QStringLiteral("needsQR")));
    }
};

PAVONET_TEST_CLASS(TestEngineEvent)
} // namespace TestEngineEventFile
#include "TestEngineEvent.moc"
