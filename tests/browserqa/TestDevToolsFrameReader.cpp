#include "browserqa/DevToolsFrameReader.h"

#include "TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;

// Frames as a browser writes them (unmasked), and messages of a debugging pipe (each ended by a NUL), read whole and
// one byte at a time: both must give the same.
namespace {
QByteArray frame(quint8 opcode, const QByteArray& payload, bool final = true, bool masked = false)
{
    QByteArray bytes;
    bytes.append(char((final ? 0x80 : 0) | opcode));
    const char mask = masked ? char(0x80) : char(0);
    if (payload.size() < 126) {
        bytes.append(char(mask | payload.size()));
    } else if (payload.size() <= 0xFFFF) {
        bytes.append(char(mask | 126));
        char length[2];
        qToBigEndian<quint16>(quint16(payload.size()), length);
        bytes.append(length, 2);
    } else {
        bytes.append(char(mask | 127));
        char length[8];
        qToBigEndian<quint64>(quint64(payload.size()), length);
        bytes.append(length, 8);
    }
    if (masked)
        bytes.append(4, '\0');
    return bytes + payload;
}

QByteArray text(const QByteArray& payload)
{
    return frame(0x1, payload);
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A console call whose one argument is `raw`, a JSON string literal as written on the wire (quotes included).
QByteArray consoleWith(const QByteArray& raw)
{
    return "{\"method\":\"Runtime.consoleAPICalled\",\"params\":{\"args\":[{\"value\":" + raw + "}]}}";
}

QString consoleValue(const QJsonObject& message)
{
    return message["params"]["args"][0]["value"].toString();
}

const QString ellipsis = QString(QChar(0x2026));
constexpr qsizetype limit = DevToolsFrameReader::textBytes;
} // namespace

class TestDevToolsFrameReader final : public QObject
{
    Q_OBJECT

private:
    static DevToolsFrameReader::Output read(const QByteArray& stream, bool byteByByte,
                                            DevToolsFrameReader::Framing framing
                                            = DevToolsFrameReader::Framing::WebSocket)
    {
        DevToolsFrameReader reader(framing);
        DevToolsFrameReader::Output out;
        if (!byteByByte) {
            reader.feed(stream, out);
            return out;
        }
        for (qsizetype i = 0; i < stream.size(); ++i)
            reader.feed(QByteArrayView(stream).sliced(i, 1), out);
        return out;
    }

private slots:
    void longStringsAreCutAsTheyArrive_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("value");

        QTest::newRow("short, with escapes") << QByteArray("\"a\\\"b\\\\c\\u00e9\"") << u"a\"b\\c\u00e9"_s;
        QTest::newRow("long ascii") << "\"" + QByteArray(limit * 3, 'x') + "\"" << QString(limit, u'x') + ellipsis;
        QTest::newRow("ascii exactly at the limit") << "\"" + QByteArray(limit, 'x') + "\"" << QString(limit, u'x');
        // A run of plain characters up to the limit, then a character of two bytes that no longer fits.
        QTest::newRow("two-byte after a run")
            << "\"" + QByteArray(limit - 1, 'x') + "\xC3\xA9tail\"" << QString(limit - 1, u'x') + ellipsis;
        QTest::newRow("runs between escapes and characters") << QByteArray("\"ab\\ncd\xC3\xA9"
                                                                           "ef\\u0041gh\\\\\"")
                                                             << u"ab\ncd\u00e9efAgh\\"_s;
        // Two-byte characters: the cut never splits one.
        QTest::newRow("long two-byte") << "\"x" + QByteArray(limit * 2, '\0').replace('\0', "\xC3\xA9") + "\""
                                       << u"x"_s + QString((limit - 1) / 2, QChar(0xE9)) + ellipsis;
        // An escape that would straddle the limit is left out whole, and an escaped quote does not end the string.
        QTest::newRow("escape at the limit")
            << "\"" + QByteArray(limit - 3, 'x') + "\\u0041\\\"tail\"" << QString(limit - 3, u'x') + ellipsis;
        QTest::newRow("escaped quote past the limit")
            << "\"" + QByteArray(limit, 'x') + "\\\"still inside\\\\\"" << QString(limit, u'x') + ellipsis;
        // A surrogate pair is kept or dropped as one.
        QTest::newRow("surrogate pair at the limit")
            << "\"" + QByteArray(limit - 8, 'x') + "\\ud83d\\ude00y\"" << QString(limit - 8, u'x') + ellipsis;
    }

    void longStringsAreCutAsTheyArrive()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, value);
        const QByteArray frames = text(consoleWith(raw)) + text("{\"id\":2}");
        const QByteArray pipe = consoleWith(raw) + '\0' + "{\"id\":2}" + '\0';
        for (const auto framing : { DevToolsFrameReader::Framing::WebSocket, DevToolsFrameReader::Framing::NulEnded }) {
            for (const bool byteByByte : { false, true }) {
                const DevToolsFrameReader::Output out
                    = read(framing == DevToolsFrameReader::Framing::WebSocket ? frames : pipe, byteByByte, framing);
                QCOMPARE(out.error, QString());
                QCOMPARE(out.messages.size(), 2);
                QCOMPARE(consoleValue(out.messages.first()), value);
                QCOMPARE(out.messages.last(), QJsonObject({ { "id", 2 } }));
            }
        }
    }

    // Megabytes of short values would parse into ten times their bytes: each container is closed where the message's
    // values run out, the rest of it skipped however it is written (brackets, commas and quotes inside its strings).
    void valuesAreBoundedAsTheyArrive()
    {
        constexpr qsizetype bound = DevToolsFrameReader::maxValues;
        QByteArray flat = "{\"id\":7,\"result\":{\"list\":[0";
        for (qsizetype i = 1; i < 3 * bound; ++i)
            flat += i % 2 ? ",\"],\\\"[{\"" : ",0";
        flat += "],\"tail\":\"gone\"},\"after\":1}";
        QByteArray nested = "{\"rows\":[[0]";
        for (qsizetype i = 1; i < bound; ++i)
            nested += ",[0,{\"a\":[1]}]";
        nested += "]}";
        const std::function<qsizetype(const QJsonValue&)> count = [&count](const QJsonValue& value) {
            qsizetype values = 1;
            if (value.isArray()) {
                for (const QJsonValue& item : value.toArray())
                    values += count(item);
            } else if (value.isObject()) {
                for (const QJsonValue& item : value.toObject())
                    values += count(item);
            }
            return values;
        };
        for (const qsizetype chunk : { qsizetype(1) << 30, qsizetype(997) }) {
            DevToolsFrameReader reader(DevToolsFrameReader::Framing::NulEnded);
            DevToolsFrameReader::Output out;
            const QByteArray stream = flat + '\0' + nested + '\0' + "{\"id\":2}" + '\0';
            for (qsizetype at = 0; at < stream.size(); at += chunk)
                reader.feed(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)), out);
            QCOMPARE(out.messages.size(), 3);
            const QJsonObject first = out.messages.at(0);
            QCOMPARE(first["id"].toInt(), 7);
            const QJsonArray list = first["result"]["list"].toArray();
            QVERIFY(list.size() <= bound);
            QVERIFY(list.size() > bound - 8);
            QCOMPARE(list.at(1).toString(), u"],\"[{"_s);
            QVERIFY(!first["result"].toObject().contains(u"tail"_s));
            QVERIFY(!first.contains(u"after"_s));
            QVERIFY(count(out.messages.at(1)) <= 2 * bound);
            QVERIFY(count(out.messages.at(1)) > bound);
            QCOMPARE(out.messages.at(2), QJsonObject({ { "id", 2 } }));
        }
    }

    void pictureDataIsKeptWhole()
    {
        const QByteArray picture(limit * 2, 'A');
        const QByteArray message
            = "{\"method\":\"Page.screencastFrame\",\"params\":{\"data\":\"" + picture + "\",\"sessionId\":1}}";
        const DevToolsFrameReader::Output out = read(text(message), false);
        QCOMPARE(out.messages.size(), 1);
        QCOMPARE(out.messages.first()["params"]["data"].toString().size(), picture.size());
    }

    void framesMakeMessages_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArrayList>("messages");
        QTest::addColumn<int>("pings");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("closeReason");
        QTest::addColumn<bool>("broken");

        const QByteArray one = "{\"id\":1}";
        QByteArray closePayload(2, '\0');
        qToBigEndian<quint16>(1001, closePayload.data());
        QTest::newRow("split message with a ping inside")
            << frame(0x1, "{\"id\"", false) + frame(0x9, "hi") + frame(0x0, ":1}") << QByteArrayList { one } << 1
            << false << QString() << false;
        QTest::newRow("binary JSON counts, others do not")
            << frame(0x2, one) + text("[1,2]") + text("not json") + frame(0x2, "\xff\xfe") << QByteArrayList { one }
            << 0 << false << QString() << false;
        QTest::newRow("long lengths") << text(" " + QByteArray(70000, ' ') + one) << QByteArrayList { one } << 0
                                      << false << QString() << false;
        QTest::newRow("close with a reason, nothing after it")
            << text(one) + frame(0x8, closePayload + "browser quit") + text("{\"id\":2}") << QByteArrayList { one } << 0
            << true << u"browser quit"_s << false;
        QTest::newRow("masked frame") << text(one) + frame(0x1, one, true, true) << QByteArrayList { one } << 0 << false
                                      << QString() << true;
        QTest::newRow("continuation without a start")
            << frame(0x0, one) << QByteArrayList() << 0 << false << QString() << true;
        QTest::newRow("message inside a message")
            << frame(0x1, "{", false) + text(one) << QByteArrayList() << 0 << false << QString() << true;
        QTest::newRow("control frame too long")
            << frame(0x9, QByteArray(126, 'p')) << QByteArrayList() << 0 << false << QString() << true;
        QTest::newRow("unknown kind") << frame(0x3, one) << QByteArrayList() << 0 << false << QString() << true;
        // The length's highest bit must be clear; taken as a length it would swallow every frame after it.
        QByteArray topBit = QByteArray("\x81\x7f") + QByteArray("\x80\0\0\0\0\0\0\x08", 8) + one;
        QTest::newRow("length with its highest bit set")
            << text(one) + topBit + text(one) << QByteArrayList { one } << 0 << false << QString() << true;
    }

    void pipeMessagesEndAtTheirNul()
    {
        // Empty and broken messages are dropped; a message not yet ended waits for its NUL.
        static const char raw[] = "{\"id\":1}\0\0not json\0{\"id\":2,\"s\":\"a\\u0000b\"}\0{\"id\":3}";
        const QByteArray stream(raw, sizeof raw - 1);
        for (const bool byteByByte : { false, true }) {
            const DevToolsFrameReader::Output out = read(stream, byteByByte, DevToolsFrameReader::Framing::NulEnded);
            QByteArrayList got;
            for (const QJsonObject& message : out.messages)
                got.append(compact(message));
            QCOMPARE(got, (QByteArrayList { "{\"id\":1}", "{\"id\":2,\"s\":\"a\\u0000b\"}" }));
            QCOMPARE(out.error, QString());
        }
    }

    void framesMakeMessages()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArrayList, messages);
        QFETCH(int, pings);
        QFETCH(bool, closed);
        QFETCH(QString, closeReason);
        QFETCH(bool, broken);
        for (const bool byteByByte : { false, true }) {
            const DevToolsFrameReader::Output out = read(stream, byteByByte);
            QByteArrayList got;
            for (const QJsonObject& message : out.messages)
                got.append(compact(message));
            QCOMPARE(got, messages);
            QCOMPARE(out.pings.size(), pings);
            QCOMPARE(out.closed, closed);
            QCOMPARE(out.closeReason, closeReason);
            QCOMPARE(!out.error.isEmpty(), broken);
        }
    }
};

PAVONET_TEST_CLASS(TestDevToolsFrameReader)
#include "TestDevToolsFrameReader.moc"
