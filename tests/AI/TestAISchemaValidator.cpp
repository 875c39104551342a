#include "AI/AISchemaValidator.h"

#include "TestRegistry.h"
#include "doubles/TestMetaTypes.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

AIStructuredDraftResponse response(const QString& draft)
{
    return { draft, { u"draft_reply"_s, u"warm"_s, u"en"_s, 0.5, { u"M2"_s }, {}, {}, false } };
}

const QString validObject = uR"({"draft": "Hi}", "metadata": {"intent": "draft_reply", "tone": "warm", "language": "en",
 "confidence": 1, "used_message_labels": ["M1"], "used_note_ids": [], "warnings": ["w"], "send_side_effect": false}})"_s;
} // namespace

Q_DECLARE_METATYPE(AIStructuredDraftResponse)

class TestAISchemaValidator final : public QObject
{
    Q_OBJECT

private slots:
    void validationOrderAndNormalising_data()
    {
        QTest::addColumn<AIStructuredDraftResponse>("input");
        QTest::addColumn<QStringList>("required");
        QTest::addColumn<QString>("error");
        QTest::addColumn<AIStructuredDraftResponse>("expected");
        const QStringList none;
        const auto with = [](AIStructuredDraftResponse r, auto change) {
            change(r);
            return r;
        };
        auto blankSend = with(response(u" \n "_s), [](auto& r) { r.metadata.sendSideEffect = true; });
        QTest::newRow("empty before send claim")
            << blankSend << none << AISchemaValidator::emptyDraftText() << AIStructuredDraftResponse();
        QTest::newRow("send claim") << with(response(u"ok"_s), [](auto& r) { r.metadata.sendSideEffect = true; })
                                    << none << AISchemaValidator::sendSideEffectText() << AIStructuredDraftResponse();
        QTest::newRow("missing fact; empty fact skipped")
            << response(u"See you friday 3pm"_s) << QStringList { QString(), u"Friday 3pm"_s }
            << u"The rewrite changed quoted client text: \"Friday 3pm\"."_s << AIStructuredDraftResponse();
        QTest::newRow("fact kept, moved") << response(u"Friday 3pm works"_s) << QStringList { u"Friday 3pm"_s }
                                          << QString() << response(u"Friday 3pm works"_s);
        QTest::newRow("blanks filled, confidence clamped high, draft trimmed") << with(
            response(u"\n  Hello \n"_s), [](auto& r) {
                r.metadata.intent = u"  "_s;
                r.metadata.tone = QString();
                r.metadata.language = QString();
                r.metadata.confidence = 1.7;
                r.metadata.usedMessageLabels = {};
            }) << none << QString() << with(response(u"Hello"_s), [](auto& r) {
            r.metadata.intent = u"asked"_s;
            r.metadata.tone = u"asked tone"_s;
            r.metadata.language = u"unknown"_s;
            r.metadata.confidence = 1;
            r.metadata.usedMessageLabels = { u"M1"_s, u"M2"_s };
        });
        QTest::newRow("padded intent kept, low confidence, list of one empty label kept") << with(
            response(u"x"_s), [](auto& r) {
                r.metadata.intent = u" word "_s;
                r.metadata.confidence = -0.2;
                r.metadata.usedMessageLabels = { QString() };
            }) << none << QString() << with(response(u"x"_s), [](auto& r) {
            r.metadata.intent = u" word "_s;
            r.metadata.confidence = 0;
            r.metadata.usedMessageLabels = { QString() };
        });
    }

    void validationOrderAndNormalising()
    {
        QFETCH(AIStructuredDraftResponse, input);
        QFETCH(QStringList, required);
        QFETCH(QString, error);
        QFETCH(AIStructuredDraftResponse, expected);
        const Result<AIStructuredDraftResponse> result = AISchemaValidator::validateDraftResponse(
            input, u"asked"_s, u"asked tone"_s, { u"M1"_s, u"M2"_s }, required);
        QCOMPARE(result.error(), error);
        if (error.isEmpty())
            QCOMPARE(result.value(), expected);
    }

    void quotedFacts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("facts");
        QTest::newRow("sorted, not in order of appearance")
            << u"He said \"see you Friday\" and 'ok'."_s << QStringList { u"ok"_s, u"see you Friday"_s };
        QTest::newRow("curly quotes") << u"\u201CFriday 3pm\u201D please"_s << QStringList { u"Friday 3pm"_s };
        QTest::newRow("apostrophes enclose a span") << u"don't stop, it's fine"_s << QStringList { u"t stop, it"_s };
        QTest::newRow("duplicates once, blanks dropped") << u"\"a\" \"a\" \"  \" \"\""_s << QStringList { u"a"_s };
        QTest::newRow("unpaired mark") << u"just \"one"_s << QStringList();
        QTest::newRow("code point order above the BMP")
            << u"\"\U0001F600\" \"\uFF21\""_s << QStringList { u"\uFF21"_s, u"\U0001F600"_s };
    }

    void quotedFacts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, facts);
        QCOMPARE(AISchemaValidator::quotedFacts(text), facts);
    }

    void stripCodeFence_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("fence with language tag") << u"\n```json\n{\"a\":1}\n```\n"_s << u"{\"a\":1}"_s;
        QTest::newRow("no fence, trimmed") << u"  hello \n"_s << u"hello"_s;
        QTest::newRow("fence on one line keeps the opening") << u"```abc```"_s << u"```abc"_s;
    }

    void stripCodeFence()
    {
        QFETCH(QString, answer);
        QFETCH(QString, stripped);
        QCOMPARE(AISchemaValidator::stripCodeFence(answer), stripped);
    }

    void extractJSONObject_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("object");
        QTest::newRow("prose around") << u"Here: {\"a\": 1} done"_s << std::optional(u"{\"a\": 1}"_s);
        QTest::newRow("brace inside string, nested object")
            << u"{\"a\": \"}\", \"b\": {\"c\": 2}} tail"_s << std::optional(u"{\"a\": \"}\", \"b\": {\"c\": 2}}"_s);
        QTest::newRow("escaped quote in string") << u"{\"a\": \"x\\\"}\"}"_s << std::optional(u"{\"a\": \"x\\\"}\"}"_s);
        QTest::newRow("no brace") << u"nothing"_s << std::optional<QString>();
        QTest::newRow("never closes") << u"{\"a\": {"_s << std::optional<QString>();
    }

    void extractJSONObject()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, object);
        QCOMPARE(AISchemaValidator::extractJSONObject(text), object);
    }

    void decodingIsStrict_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("decodes");
        QString missing = validObject;
        missing.replace(u", \"send_side_effect\": false"_s, QString());
        QString extra = validObject;
        extra.replace(u"{\"draft\""_s, u"{\"extra\": 3, \"draft\""_s);
        QString nullTone = validObject;
        nullTone.replace(u"\"tone\": \"warm\""_s, u"\"tone\": null"_s);
        QString numberLabel = validObject;
        numberLabel.replace(u"[\"M1\"]"_s, u"[1]"_s);
        QTest::newRow("valid, integer confidence") << validObject << true;
        QTest::newRow("fenced with prose") << u"```json\nSure: "_s + validObject + u"\n```"_s << true;
        QTest::newRow("missing send_side_effect") << missing << false;
        QTest::newRow("unknown key ignored") << extra << true;
        QTest::newRow("null value") << nullTone << false;
        QTest::newRow("label of wrong type") << numberLabel << false;
        QTest::newRow("prose") << u"Just text"_s << false;
    }

    void decodingIsStrict()
    {
        QFETCH(QString, answer);
        QFETCH(bool, decodes);
        const std::optional<AIStructuredDraftResponse> decoded = AISchemaValidator::decodeDraftResponse(answer);
        QCOMPARE(decoded.has_value(), decodes);
        if (decodes) {
            QCOMPARE(decoded->draft, u"Hi}"_s);
            QCOMPARE(decoded->metadata.confidence, 1.0);
            QCOMPARE(decoded->metadata.warnings, QStringList { u"w"_s });
        }
    }
};

PAVONET_TEST_CLASS(TestAISchemaValidator)
#include "TestAISchemaValidator.moc"
