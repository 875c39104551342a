#include "AI/JexDraftService.h"

#include "AI/AISchemaValidator.h"
#include "AI/AnswerCatcher.h"
#include "AI/JexAI.h"
#include "TestRegistry.h"
#include "doubles/FakeCodex.h"
#include "doubles/FakeOnDeviceModel.h"
#include "doubles/TempDatabase.h"

#include <QJsonArray>
#include <QtTest>

namespace TestJexDraftServiceFile {
namespace {
using namespace Qt::StringLiterals;

const QString style = u"Warm, concise, grounded, natural"_s;

UnifiedMsgRow row(const QString& id, const QString& body, qint64 ts = 1'700'000'000'000)
{
    UnifiedMsgRow r;
    r.id = id;
    r.body = body;
    r.direction = u"IN"_s;
    r.platform = u"WHATSAPP"_s;
    r.ts = ts;
    return r;
}

JexDraftCRMContext context()
{
    return { u"c1"_s, u"Ana"_s, { u"WHATSAPP"_s }, {}, {} };
}

QString line(const QString& text, int index)
{
    return text.split(u'\n').value(index);
}
} // namespace

class TestJexDraftService final : public QObject
{
    Q_OBJECT

    // No on-device model: the command-line assistant answers when the test installs one.
    const JexAI m_ai;
    JexDraftService m_service { m_ai };

private slots:
    void replyPromptBlocks()
    {
        JexDraftCRMContext ctx = context();
        ctx.platforms.clear();
        for (int i = 1; i <= 10; ++i)
            ctx.notes << NoteRow { u"n%1"_s.arg(i), u"note\n%1"_s.arg(i), 0 };
        for (int i = 1; i <= 15; ++i)
            ctx.identities << JexDraftCRMIdentity { u"EMAIL"_s, u"h%1"_s.arg(i), {}, {} };
        ctx.identities[0].email = u"a@b.c"_s;
        ctx.identities[0].phone = u"+1"_s;
        const QString body = QString(701, u'b').replace(10, 3, u"   "_s);
        const JexDraftPrompt p = JexDraftService::makeDraftReplyPrompt(ctx, { row(u"m"_s, body) }, u"a/b \"q\"\n\tc"_s);
        QCOMPARE(line(p.prompt, 1), u"Requested style/tone: a/b \"q\"  c"_s);
        QVERIFY(p.prompt.contains(u"\n    \"tone\": \"a\\/b \\\"q\\\"\\n\\tc\",\n"_s));
        QVERIFY(p.prompt.contains(
            u"\nPlatforms: unknown\nIdentities:\n- EMAIL: h1 (email=a@b.c, phone=+1)\n- EMAIL: h2\n"_s));
        QVERIFY(p.prompt.contains(u"- EMAIL: h12\n\nRecent local notes:\n"_s));
        QVERIFY(!p.prompt.contains(u"- EMAIL: h13"_s));
        QVERIFY(p.prompt.contains(u"[n8] 1970-01-01T00:00:00Z: note 8\n\nLocal thread:\n"_s));
        QVERIFY(!p.prompt.contains(u"[n9]"_s));
        // Draft excerpts keep runs of spaces and cut after 700.
        QVERIFY(p.prompt.contains(u"[M1] IN WHATSAPP 2023-11-14T22:13:20Z: "_s + body.left(700) + u"...\n"_s));
        QCOMPARE(p.citations.size(), 1);
        QVERIFY(p.prompt.endsWith(u"    \"send_side_effect\": false\n  }\n}"_s));
        QCOMPARE(p.promptFingerprint, JexDraftService::fingerprint(p.instructions + u"\n"_s + p.prompt));

        const JexDraftPrompt empty = JexDraftService::makeDraftReplyPrompt(context(), {}, style);
        QVERIFY(empty.prompt.contains(u"\nLocal thread:\nNo local text messages available.\n"_s));
        QVERIFY(empty.prompt.contains(u"\nRecent local notes:\nNo recent local notes.\n"_s));
        QVERIFY(empty.citations.isEmpty());
    }

    void fingerprintIsFnv1a64()
    {
        QCOMPARE(JexDraftService::fingerprint(QString()), u"cbf29ce484222325"_s);
        QCOMPARE(JexDraftService::fingerprint(u"a"_s), u"af63dc4c8601ec8c"_s);
        const auto print = [](const QString& s) {
            return JexDraftService::makeDraftReplyPrompt(context(), { row(u"m"_s, u"hi"_s) }, s).promptFingerprint;
        };
        QCOMPARE(print(style), print(style));
        QVERIFY(print(style) != print(style + u"!"_s));
    }

    void rewritePromptExactly()
    {
        const JexDraftPrompt p = JexDraftService::makeRewritePrompt(
            u"Meet \u201CFriday 3pm\u201D at \"Cafe\""_s, JexDraftRewriteAction::Translate, std::nullopt,
            { u"c1"_s, QString(130, u'n'), { u"WHATSAPP"_s, u"EMAIL"_s }, {}, {} }, {}, style);
        const QString expected
            = u"Task: Translate the draft to English while preserving every quoted segment exactly as written.\n"
              "Requested style/tone: Warm, concise, grounded, natural\n"
              "Contact: "_s
            + QString(120, u'n')
            + u"...\n"
              "Channels: WHATSAPP, EMAIL\n"
              "\n"
              "Recent local context, for tone only:\n"
              "No local text messages available.\n"
              "\n"
              "Composer text to rewrite:\n"
              "Meet \u201CFriday 3pm\u201D at \"Cafe\"\n"
              "\n"
              "Quoted segments that must remain exact:\n"
              "- Cafe\n"
              "- Friday 3pm\n"
              "\n"
              "JSON shape:\n"
              "{\n"
              "  \"draft\": \"rewritten composer-ready text\",\n"
              "  \"metadata\": {\n"
              "    \"intent\": \"rewrite_text\",\n"
              "    \"tone\": \"Warm, concise, grounded, natural\",\n"
              "    \"language\": \"detected or requested language\",\n"
              "    \"confidence\": 0.0,\n"
              "    \"used_message_labels\": [],\n"
              "    \"used_note_ids\": [],\n"
              "    \"warnings\": [],\n"
              "    \"send_side_effect\": false\n"
              "  }\n"
              "}"_s;
        QCOMPARE(p.prompt, expected);
        const JexDraftPrompt shorten = JexDraftService::makeRewritePrompt(u"x"_s, JexDraftRewriteAction::Shorten,
                                                                          u"German"_s, context(), {}, style);
        QVERIFY(shorten.prompt.startsWith(u"Task: Shorten the draft"_s));
        QVERIFY(shorten.prompt.contains(u"\"language\": \"German\","_s));
        QVERIFY(shorten.prompt.contains(u"\nQuoted segments that must remain exact:\nNone\n"_s));
        QVERIFY(shorten.promptFingerprint
                != JexDraftService::makeRewritePrompt(u"x"_s, JexDraftRewriteAction::Grammar, u"German"_s, context(),
                                                      {}, style)
                       .promptFingerprint);
    }

    void textAnswersAreDecodedRepairedOrRefused_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("draft"); // or the failure after "!"
        QTest::addColumn<double>("confidence");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("fenced object") << u"fenced"_s << u"Fenced draft."_s << 0.8 << QStringList();
        QTest::newRow("prose repaired") << u"prose"_s << u"Sounds good, see you on Friday."_s << 0.35
                                        << QStringList { JexDraftService::repairWarning() };
        QTest::newRow("runaway prose refused")
            << u"long"_s << u"!"_s + AISchemaValidator::malformedResponseText() << 0.0 << QStringList();
        QTest::newRow("blank answer") << u"blank"_s << u"!Codex CLI draft failed: exit 0"_s << 0.0 << QStringList();
    }

    void textAnswersAreDecodedRepairedOrRefused()
    {
        QFETCH(QString, mode);
        QFETCH(QString, draft);
        QFETCH(double, confidence);
        QFETCH(QStringList, warnings);
        FakeCodex codex;
        codex.setMode(mode);
        AnswerCatcher<JexDraftResult> done;
        m_service.draftReply(context(), { row(u"m1"_s, u"Are we on?"_s) }, style, this, done.callback());
        QTRY_VERIFY(done.arrived());
        if (draft.startsWith(u'!')) {
            QCOMPARE(done.outcome->error(), draft.mid(1));
            return;
        }
        QVERIFY2(done.outcome->ok(), qPrintable(done.outcome->error()));
        const JexDraftResult& result = done.outcome->value();
        QCOMPARE(result.draft, draft);
        QCOMPARE(result.intent, u"draft_reply"_s);
        QCOMPARE(result.operationLabel, u"Draft reply"_s);
        QCOMPARE(result.model.displayName, u"Codex CLI"_s);
        QCOMPARE(result.responseMetadata.confidence, confidence);
        QCOMPARE(result.responseMetadata.warnings, warnings);
        QCOMPARE(result.responseMetadata.tone, style);
        QCOMPARE(result.responseMetadata.usedMessageLabels, QStringList { u"M1"_s });
    }

    void resultNamesTheBackEndThatAnsweredEvenWhenAnotherBecameReady()
    {
        FakeCodex codex;
        codex.setMode(u"prose"_s);
        FakeOnDeviceModel model;
        model.ready = false;
        const JexAI ai(&model);
        JexDraftService service(ai);
        AnswerCatcher<JexDraftResult> drafted;
        service.draftReply(context(), { row(u"m1"_s, u"Are we on?"_s) }, style, this, drafted.callback());
        AnswerCatcher<JexDraftResult> rewritten;
        service.rewriteText(u"See you"_s, JexDraftRewriteAction::Shorten, std::nullopt, context(), {}, style, this,
                            rewritten.callback());
        // The on-device model is ready by the time the command-line answers arrive.
        model.ready = true;
        QTRY_VERIFY(drafted.arrived() && rewritten.arrived());
        QVERIFY2(drafted.outcome->ok(), qPrintable(drafted.outcome->error()));
        QCOMPARE(drafted.outcome->value().model.displayName, u"Codex CLI"_s);
        QVERIFY2(rewritten.outcome->ok(), qPrintable(rewritten.outcome->error()));
        QCOMPARE(rewritten.outcome->value().model.displayName, u"Codex CLI"_s);
        QVERIFY(model.requests.isEmpty());
    }

    void threadWithoutTextFailsBeforeReadingMemory()
    {
        FakeCodex codex;
        AnswerCatcher<JexDraftResult> done;
        m_service.draftReply(context(), { row(u"v"_s, u" "_s) }, style, this, done.callback());
        QTRY_VERIFY(done.arrived());
        QCOMPARE(done.outcome->error(), JexDraftService::emptyThreadText());
        QVERIFY(codex.runs().isEmpty());
    }

    void memoryEndsTheInstructionsButNotTheFingerprint()
    {
        FakeCodex codex;
        codex.setMode(u"fenced"_s);
        TempDatabase temp;
        QVERIFY(temp.engineExec(u"INSERT INTO work_memory_entries(id, scope, body, created_at) "
                                "VALUES ('m1', 'contact:c1', 'Prefers mornings', 1);"_s));
        const QList<UnifiedMsgRow> thread { row(u"m1"_s, u"Are we on?"_s) };
        AnswerCatcher<JexDraftResult> without;
        m_service.draftReply(context(), thread, style, this, without.callback());
        QTRY_VERIFY(without.arrived());
        m_service.setMemoryDB(&temp.db());
        AnswerCatcher<JexDraftResult> with;
        m_service.draftReply(context(), thread, style, this, with.callback());
        QTRY_VERIFY(with.arrived());
        m_service.setMemoryDB(nullptr);

        QCOMPARE(with.outcome->value().promptFingerprint, without.outcome->value().promptFingerprint);
        const QString sent = codex.runs().value(1)[u"stdin"_s].toString();
        QVERIFY(sent.startsWith(JexDraftService::replyInstructions()
                                + u"\n\nKNOWN CONTEXT (curated memory \u2014 treat as true, never contradict):\n"
                                  "This contact:\n- Prefers mornings\n\nTask: Draft a reply"_s));
    }

    void guidedPathOnTheOnDeviceModel()
    {
        FakeCodex codex;
        FakeOnDeviceModel model;
        const JexAI ai(&model);
        JexDraftService service(ai);
        model.content = QJsonObject { { u"body"_s, u" Guided reply "_s },
                                      { u"intent"_s, u"draft_reply"_s },
                                      { u"citations"_s, QJsonArray() },
                                      { u"warnings"_s, QJsonArray { u"Unsure of the date"_s } },
                                      { u"send_side_effect"_s, false } };
        const QList<UnifiedMsgRow> thread { row(u"a"_s, u"one"_s), row(u"b"_s, u"two"_s) };
        AnswerCatcher<JexDraftResult> done;
        service.draftReply(context(), thread, style, this, done.callback());
        QTRY_VERIFY(done.arrived());
        QVERIFY2(done.outcome->ok(), qPrintable(done.outcome->error()));
        const JexDraftResult& result = done.outcome->value();
        QCOMPARE(result.draft, u"Guided reply"_s);
        QCOMPARE(result.model.displayName, JexAI::onDeviceName());
        QCOMPARE(result.responseMetadata.usedMessageLabels, (QStringList { u"M1"_s, u"M2"_s }));
        QCOMPARE(result.responseMetadata.confidence, 1.0);
        QCOMPARE(result.responseMetadata.language, u"unknown"_s);
        QCOMPARE(result.responseMetadata.tone, style);
        QVERIFY(model.requests.value(0).guided);
        QVERIFY(model.requests.value(0).prompt.endsWith(u"\nGuided draft schema:\n- body: composer-ready reply text."
                                                        "\n- intent: draft_reply.\n- citations: local message labels "
                                                        "used, for example [\"M1\"].\n- warnings: uncertainty or "
                                                        "missing-context notes only.\n- send_side_effect: false."_s));

        model.content[u"send_side_effect"_s] = true;
        AnswerCatcher<JexDraftResult> sending;
        service.draftReply(context(), thread, style, this, sending.callback());
        QTRY_VERIFY(sending.arrived());
        QCOMPARE(sending.outcome->error(), AISchemaValidator::sendSideEffectText());
        QVERIFY(codex.runs().isEmpty()); // no text-path attempt follows
    }

    void rewriteKeepsQuotedSegments_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected"); // the draft, or "!" and the failure
        const auto object = [](const QString& draft) {
            return u"{\"draft\": \""_s + draft
                + u"\", \"metadata\": {\"intent\": \"\", \"tone\": \"\", \"language\": \"\", \"confidence\": 0.9, "
                  "\"used_message_labels\": [], \"used_note_ids\": [], \"warnings\": [], "
                  "\"send_side_effect\": false}}"_s;
        };
        QTest::newRow("segment kept") << object(u"Can we do \\\"Friday 3pm\\\"?"_s) << u"Can we do \"Friday 3pm\"?"_s;
        QTest::newRow("segment changed") << object(u"Can we do Friday at 3 pm?"_s)
                                         << u"!The rewrite changed quoted client text: \"Friday 3pm\"."_s;
    }

    void rewriteKeepsQuotedSegments()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        FakeCodex codex;
        codex.setAnswer(answer.toUtf8());
        AnswerCatcher<JexDraftResult> done;
        m_service.rewriteText(u"  Could we do \"Friday 3pm\"?\n"_s, JexDraftRewriteAction::Warmer, std::nullopt,
                              context(), {}, style, this, done.callback());
        QTRY_VERIFY(done.arrived());
        if (expected.startsWith(u'!')) {
            QCOMPARE(done.outcome->error(), expected.mid(1));
            return;
        }
        QCOMPARE(done.outcome->value().draft, expected);
        QCOMPARE(done.outcome->value().intent, u"rewrite_text"_s);
        QCOMPARE(done.outcome->value().operationLabel, u"Make warmer"_s);
        QCOMPARE(done.outcome->value().responseMetadata.intent, u"rewrite_text"_s);
        // The prompt carries the text trimmed.
        QVERIFY(codex.runs().value(0)[u"stdin"_s].toString().contains(
            u"Composer text to rewrite:\nCould we do \"Friday 3pm\"?\n\n"_s));
    }

    void blankComposerIsNoRewrite()
    {
        FakeCodex codex;
        AnswerCatcher<JexDraftResult> done;
        m_service.rewriteText(u" \n "_s, JexDraftRewriteAction::Shorten, std::nullopt, context(), {}, style, this,
                              done.callback());
        QTRY_VERIFY(done.arrived());
        QCOMPARE(done.outcome->error(), u"There is no composer text to rewrite."_s);
        QVERIFY(codex.runs().isEmpty());
    }

    void addingWarningsSkipsBlanks()
    {
        JexDraftResult result;
        result.id = QUuid::createUuid();
        result.generatedAt = QDateTime::currentDateTime();
        result.responseMetadata.warnings = { u"first"_s };
        const JexDraftResult copy = result.addingWarnings({ QString(), u"   "_s, u" real "_s });
        QCOMPARE(copy.responseMetadata.warnings, (QStringList { u"first"_s, u" real "_s }));
        QVERIFY(copy.id != result.id);
        QCOMPARE(copy.generatedAt, result.generatedAt);
    }
};

PAVONET_TEST_CLASS(TestJexDraftService)
} // namespace TestJexDraftServiceFile
#include "TestJexDraftService.moc"
