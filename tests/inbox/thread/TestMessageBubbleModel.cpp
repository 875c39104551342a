#include "TestRegistry.h"
#include "inbox/thread/MessageBubbleModel.h"

#include <QtTest>

Q_DECLARE_METATYPE(MessageBubbleModel::Content)

namespace {
UnifiedBubbleFields fieldsFor(const QString& type, const QString& body, bool fileThere)
{
    UnifiedBubbleFields fields;
    fields.msg.id = QStringLiteral("wa:msg:1");
    fields.msg.direction = QStringLiteral("IN");
    fields.msg.body = body;
    fields.msg.platform = QStringLiteral("WHATSAPP");
    if (!type.isEmpty())
        fields.msg.mediaType = type;
    if (fileThere)
        fields.msg.mediaPath = QStringLiteral("/media/file");
    return fields;
}
} // namespace

class TestMessageBubbleModel final : public QObject
{
    Q_OBJECT

private slots:
    void contentFollowsTypeFileAndDecoding_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<MessageBubbleModel::Content>("content");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("cardHasPath");

        using C = MessageBubbleModel::Content;
        QTest::newRow("voice message on disk") << "audio" << true << false << C::Audio << ""
                                               << "" << true;
        QTest::newRow("voice message missing") << "Audio" << false << false << C::MissingMedia << "file"
                                               << "waveform" << false;
        QTest::newRow("picture that decodes") << "IMAGE" << true << true << C::Picture << ""
                                              << "" << true;
        QTest::newRow("picture that does not decode") << "image" << true << false << C::MissingMedia << "file"
                                                      << "photo" << false;
        QTest::newRow("picture missing") << "image" << false << false << C::MissingMedia << "file"
                                         << "photo" << false;
        QTest::newRow("document on disk") << "document" << true << false << C::Document << "file"
                                          << "doc.fill" << true;
        QTest::newRow("document missing") << "document" << false << false << C::Document << "file"
                                          << "doc.fill" << false;
        QTest::newRow("video") << "video" << true << true << C::MediaFile << "file"
                               << "play.rectangle" << true;
        QTest::newRow("a GIF is a card, never a picture") << "gif" << true << true << C::MediaFile << "file"
                                                          << "play.square.stack" << true;
        QTest::newRow("sticker that decodes") << "sticker" << true << true << C::Sticker << ""
                                              << "" << true;
        QTest::newRow("sticker missing") << "sticker" << false << true << C::MissingMedia << "file"
                                         << "face.smiling" << false;
        QTest::newRow("other types show the body") << "location" << true << true << C::Text << ""
                                                   << "" << false;
        QTest::newRow("no type") << "" << false << false << C::Text << ""
                                 << "" << false;
    }

    void contentFollowsTypeFileAndDecoding()
    {
        QFETCH(QString, type);
        QFETCH(bool, fileExists);
        QFETCH(bool, decodes);
        QFETCH(MessageBubbleModel::Content, content);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        QFETCH(bool, cardHasPath);
        // A path is always set, so cards take their title from it ("file"); the file may still be missing.
        UnifiedBubbleFields fields = fieldsFor(type, QString(), true);
        const MessageBubbleModel model(fields, [fileExists](const QString&) { return fileExists; });
        int decodeQuestions = 0;
        const MessageBubbleModel::ContentChoice choice = model.content([&](const QString&) {
            ++decodeQuestions;
            return decodes;
        });
        QCOMPARE(choice.content, content);
        QCOMPARE(choice.title, title);
        QCOMPARE(choice.symbol, symbol);
        QCOMPARE(choice.path.has_value(), cardHasPath);
        // Only files on disk are decoded.
        if (!fileExists)
            QCOMPARE(decodeQuestions, 0);
    }

    void readableTextOfVoiceMessages()
    {
        UnifiedBubbleFields fields = fieldsFor(QStringLiteral("audio"), QStringLiteral("[Audio]"), true);
        fields.msg.audioTranscript = QStringLiteral("  first\nsecond   third ");
        QCOMPARE(MessageBubbleModel(fields, [](const QString&) { return true; }).readableText(),
                 QStringLiteral("first second third"));
        fields.msg.audioTranscript.reset();
        QCOMPARE(MessageBubbleModel(fields, [](const QString&) { return true; }).readableText(), QString());
        // Without its file the message reads its body.
        QCOMPARE(MessageBubbleModel(fields, [](const QString&) { return false; }).readableText(),
                 QStringLiteral("[Audio]"));

        // Whether there is anything to read, told without collapsing the text.
        const auto hasReadable = [&fields](bool onDisk) {
            return MessageBubbleModel(fields, [onDisk](const QString&) { return onDisk; }).hasReadableText();
        };
        QVERIFY(!hasReadable(true));
        QVERIFY(hasReadable(false));
        fields.msg.audioTranscript = QStringLiteral(" \n\t ");
        QVERIFY(!hasReadable(true));
        fields.msg.audioTranscript = QStringLiteral(" x ");
        QVERIFY(hasReadable(true));
        fields.msg.body = QStringLiteral("  \n ");
        QVERIFY(!hasReadable(false));
    }

    void senderLabelOnlyStartsOthersRunsInGroups_data()
    {
        QTest::addColumn<bool>("isGroup");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("label");

        QTest::newRow("group, first of a run, name made readable")
            << true << "IN" << false << "4915112345678@s.whatsapp.net"
            << "+4915112345678";
        QTest::newRow("group, inside a run") << true << "IN" << true << "4915112345678@s.whatsapp.net"
                                             << "";
        QTest::newRow("group, empty sender") << true << "IN" << false << ""
                                             << "";
        QTest::newRow("group, outgoing") << true << "OUT" << false << "4915112345678@s.whatsapp.net"
                                         << "";
        QTest::newRow("one-to-one") << false << "IN" << false << "4915112345678@s.whatsapp.net"
                                    << "";
        QTest::newRow("direction other than OUT counts as incoming") << true << "out" << false << "Ana"
                                                                     << "Ana";
    }

    void senderLabelOnlyStartsOthersRunsInGroups()
    {
        QFETCH(bool, isGroup);
        QFETCH(QString, direction);
        QFETCH(bool, grouped);
        QFETCH(QString, sender);
        QFETCH(QString, label);
        UnifiedBubbleFields fields = fieldsFor(QString(), QStringLiteral("hi"), false);
        fields.isGroup = isGroup;
        fields.grouped = grouped;
        fields.msg.direction = direction;
        fields.msg.sender = sender;
        QCOMPARE(MessageBubbleModel(fields).senderLabel().value_or(QString()), label);
    }

    void longBodiesShowTheirStartCutWhereALineMayBreak_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("cutByRead");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("cut");
        const QString words = QStringLiteral("alpha beta gamma delta");
        QTest::newRow("short") << words << false << 40 << words << false;
        QTest::newRow("at the limit") << words << false << int(words.size()) << words << false;
        QTest::newRow("inside a word") << words << false << 14 << QStringLiteral("alpha beta\u2026") << true;
        QTest::newRow("at a word start") << words << false << 11 << QStringLiteral("alpha beta\u2026") << true;
        QTest::newRow("cut by the read") << QStringLiteral("alpha beta gamma") << true << 16
                                         << QStringLiteral("alpha beta\u2026") << true;
        QTest::newRow("read cut, shorter than the limit")
            << QStringLiteral("alpha beta gamma") << true << 100 << QStringLiteral("alpha beta\u2026") << true;
        QTest::newRow("one long word") << QString(30, QLatin1Char('x')) << false << 10
                                       << QString(10, QLatin1Char('x')) + QChar(0x2026) << true;
        QTest::newRow("accents stay on their letters") << QStringLiteral("e\u0301").repeated(15) << false << 11
                                                       << QStringLiteral("e\u0301").repeated(5) + QChar(0x2026) << true;
        QTest::newRow("emoji stay whole") << QStringLiteral("\U0001F600").repeated(10) << false << 5
                                          << QStringLiteral("\U0001F600\U0001F600\u2026") << true;
        QTest::newRow("ideographs break anywhere") << QStringLiteral("\u5B57").repeated(20) << false << 7
                                                   << QStringLiteral("\u5B57").repeated(7) + QChar(0x2026) << true;
    }

    void longBodiesShowTheirStartCutWhereALineMayBreak()
    {
        QFETCH(QString, body);
        QFETCH(bool, cutByRead);
        QFETCH(int, limit);
        QFETCH(QString, shown);
        QFETCH(bool, cut);
        const MessageBubbleModel::ShownBody found = MessageBubbleModel::shownBody(body, cutByRead, limit);
        QCOMPARE(found.text, shown);
        QCOMPARE(found.cut, cut);
    }

    void deliveryMarks_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<QString>("mark"); // symbol or text, empty for none
        QTest::addColumn<QString>("help");
        QTest::addColumn<bool>("read");

        QTest::newRow("WhatsApp 0") << "WHATSAPP" << 0 << true << ""
                                    << "" << false;
        QTest::newRow("WhatsApp 1") << "whatsapp" << 1 << true << "checkmark"
                                    << "Sent" << false;
        QTest::newRow("WhatsApp 2") << "WHATSAPP" << 2 << true << "checkmark"
                                    << "Sent" << false;
        QTest::newRow("WhatsApp 3") << "WHATSAPP" << 3 << true << "checkmark.circle.fill"
                                    << "Delivered" << false;
        QTest::newRow("WhatsApp 4") << "WHATSAPP" << 4 << true << "checkmark.circle.fill"
                                    << "Read" << true;
        QTest::newRow("WhatsApp 9") << "WHATSAPP" << 9 << true << "checkmark.circle.fill"
                                    << "Read" << true;
        QTest::newRow("Instagram 1") << "INSTAGRAM" << 1 << true << "Placed"
                                     << "Placed in browser" << false;
        QTest::newRow("LinkedIn 2") << "LinkedIn" << 2 << true << "Placed"
                                    << "Placed in browser" << false;
        QTest::newRow("Messenger 1") << "MESSENGER" << 1 << true << "Placed"
                                     << "Placed in browser" << false;
        QTest::newRow("Telegram 1") << "TELEGRAM" << 1 << true << "Sent"
                                    << "Sent" << false;
        QTest::newRow("e-mail 1") << "EMAIL" << 1 << true << "Sent"
                                  << "Sent" << false;
        QTest::newRow("incoming never") << "WHATSAPP" << 9 << false << ""
                                        << "" << false;
        QTest::newRow("negative status") << "TELEGRAM" << -1 << true << ""
                                         << "" << false;
    }

    void deliveryMarks()
    {
        QFETCH(QString, platform);
        QFETCH(int, status);
        QFETCH(bool, outgoing);
        QFETCH(QString, mark);
        QFETCH(QString, help);
        QFETCH(bool, read);
        const auto found = MessageBubbleModel::deliveryMark(platform, status, outgoing);
        QCOMPARE(found.has_value(), !mark.isEmpty());
        if (!found)
            return;
        QCOMPARE(found->symbol.isEmpty() ? found->text : found->symbol, mark);
        QCOMPARE(found->help, help);
        QCOMPARE(found->tone == MessageBubbleModel::MarkTone::Read, read);
    }
};

PAVONET_TEST_CLASS(TestMessageBubbleModel)
#include "TestMessageBubbleModel.moc"
