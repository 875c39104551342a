#include "TestRegistry.h"

#include "AI/CLIChatService.h"
#include "AI/JexAI.h"
#include "base/CredentialShapes.h"
#include "doubles/FakeCodex.h"
#include "doubles/TempDatabase.h"
#include "work/sessions/WorkChatPacket.h"
#include "work/sessions/WorkTerminalChat.h"

#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace TestWorkTerminalChatFile {
namespace {
using namespace Qt::StringLiterals;

// A chat over a real file that asks the fake codex, with one stored context.
struct Fixture
{
    FakeCodex codex;
    TempDatabase t;
    // No on-device model: the command-line assistant answers when the test installs one.
    const JexAI ai;
    WorkContextRow context;
    std::unique_ptr<WorkTerminalChat> chat;

    Fixture()
    {
        t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, subtitle, status, owner, updated_at) "
                     "VALUES('ctx:ops:pay', 'ops', 'payroll', 'pay', 'Payroll', '', 'active', 'Remy', "
                     "'2025-01-01T00:00:00Z'), ('ctx:ops:other', 'ops', 'admin', 'other', 'Other', '', 'active', "
                     "'Remy', '2025-01-01T00:00:00Z');"_s);
        context = { u"ctx:ops:pay"_s, u"ops"_s,    u"payroll"_s, u"pay"_s,  u"Payroll"_s,
                    QString(),        u"active"_s, u"Remy"_s,    QString(), u"2025-01-01T00:00:00Z"_s };
        chat = std::make_unique<WorkTerminalChat>(
            t.db(), t.path(), u"Ops"_s,
            [this](const QString& instructions, const QString& prompt, QObject* owner, JexAI::AnswerDone done) {
                return ai.respond(instructions, prompt, owner, std::move(done));
            });
    }

    // An assistant that keeps each question's reply for the test to give, in `answer`.
    static WorkTerminalChat::Assistant answeredLater(JexAI::AnswerDone& answer)
    {
        return [&answer](const QString&, const QString&, QObject*, JexAI::AnswerDone done) {
            answer = std::move(done);
            return AssistantCall();
        };
    }

    // speaker|role|kind|body of the context's messages, oldest first.
    QStringList messages(const QString& contextId = u"ctx:ops:pay"_s)
    {
        QStringList rows;
        const QString all = t.engineScalar(u"SELECT group_concat(speaker || '|' || role || '|' || kind || '|' || body, "
                                           "char(30)) FROM (SELECT * FROM work_message WHERE context_id='%1' "
                                           "ORDER BY rowid);"_s.arg(contextId))
                                .value_or(QString());
        return all.isEmpty() ? rows : all.split(QChar(30));
    }
};
} // namespace

class TestWorkTerminalChat final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().remove(QLatin1String(CLIChatService::timeoutSettingKey)); }

    // The chat's packet leaves the application: stored texts arrive masked, without control or direction characters,
    // and bounded.
    void packetTextsAreMaskedCleanAndBounded()
    {
        const QString dirty = u"\x1b[31mexport GITHUB_TOKEN=ghp_R8x2Lq9ZtY4mW7vB3nK6pH1sD5fG0jC2aE8u\u202E\x07"_s;
        WorkContextRow context {
            u"ctx"_s, u"ops"_s, u"kind"_s, u"slug"_s, dirty, dirty, u"active"_s, u"Remy"_s, {}, {}
        };
        WorkChatPacket::Rows rows;
        rows.messages.append({ u"m"_s,
                               u"ctx"_s,
                               u"ops"_s,
                               u"Remy"_s,
                               u"remy"_s,
                               u"message"_s,
                               u"db at postgres://app:S3cr3tPw@db/app "_s + QString(50'000, u'x'),
                               {},
                               {} });
        rows.items.append({ {}, {}, {}, u"bug"_s, dirty, u"open"_s, u"high"_s, {}, {}, dirty, {} });
        rows.evidence.append({ {}, {}, {}, u"note"_s, u"AKIAIOSFODNN7EXAMPLE"_s, dirty, {}, dirty, {} });
        const QString packet = WorkChatPacket::prompt(dirty, context, rows);
        for (const QString& secret : { u"R8x2Lq9ZtY4m"_s, u"S3cr3tPw"_s, u"IOSFODNN7EXAMPLE"_s })
            QVERIFY2(!packet.contains(secret), qPrintable(secret));
        QVERIFY(!packet.contains(QChar(0x1b)) && !packet.contains(QChar(0x202E)) && !packet.contains(QChar(0x07)));
        QVERIFY(packet.contains(u"- title: export GITHUB_TOKEN=[redacted]\n"_s));
        const QString message = packet.section(u"Recent work_message rows:\n"_s, 1).section(u'\n', 0, 0);
        QCOMPARE(message.size(), WorkChatPacket::rowUnits);
        QVERIFY(message.endsWith(u"x..."_s));
    }

    // A credential pasted into the question is neither stored nor sent.
    void questionIsStoredAndAskedMasked()
    {
        Fixture f;
        f.chat->ask(u"why is export DB_PASSWORD=hunter2hunter2 refused by postgres://app:S3cr3tPw@db/app?"_s,
                    f.context);
        QTRY_VERIFY(!f.chat->busy());
        const QString masked = u"why is export DB_PASSWORD=[redacted] refused by postgres://app:[redacted]@db/app?"_s;
        QCOMPARE(f.messages().value(0), u"Remy|remy|message|"_s + masked);
        QCOMPARE(f.codex.runs().size(), 1);
        const QString sent = f.codex.runs().first()[u"stdin"_s].toString();
        QVERIFY(sent.endsWith(u"User question:\n"_s + masked));
        QVERIFY(!sent.contains(u"hunter2hunter2"_s) && !sent.contains(u"S3cr3tPw"_s));
    }

    // Each way a command is given a password, pasted into the question as typed at a shell: the password is neither
    // stored nor sent, the command around it is.
    void pastedCommandLinesAreStoredAndAskedMasked_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("after");
        for (const CredentialShapes::Shape& shape : CredentialShapes::typedCommandShapes())
            QTest::newRow(shape.name.constData()) << shape.before << shape.secret << shape.after;
    }

    void pastedCommandLinesAreStoredAndAskedMasked()
    {
        QFETCH(QString, before);
        QFETCH(QString, password);
        QFETCH(QString, after);
        Fixture f;
        f.chat->ask(u"why does this fail? "_s + before + password + after, f.context);
        QTRY_VERIFY(!f.chat->busy());
        const QString masked = before + u"[redacted]"_s + after;
        const QString stored = f.messages().value(0);
        QVERIFY2(stored.endsWith(masked) && !CredentialShapes::shows(stored, password), qPrintable(stored));
        QCOMPARE(f.codex.runs().size(), 1);
        const QString sent = f.codex.runs().first()[u"stdin"_s].toString();
        QVERIFY2(sent.endsWith(masked) && !CredentialShapes::shows(sent, password), qPrintable(sent));
    }

    void withoutAContextNothingIsAsked()
    {
        Fixture f;
        f.chat->ask(u"Hello?"_s, std::nullopt);
        QCOMPARE(f.chat->error(),
                 u"No work_context selected yet. Terminal Chat appears when this pane has a real LocalDB context."_s);
        QVERIFY(!f.chat->busy());
        QCOMPARE(f.t.engineScalar(u"SELECT COUNT(*) FROM work_message;"_s), u"0"_s);
    }

    // Another program holds the write lock: the question is neither stored nor asked, and the chat says why.
    void aQuestionUnderAHeldLockIsNotAsked()
    {
        Fixture f;
        f.t.db().setBusyTimeout(100);
        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        f.chat->ask(u"What is open?"_s, f.context);
        QVERIFY(f.t.engineExec(u"COMMIT;"_s));
        QCOMPARE(f.chat->error(), u"Posting the message failed: the database is busy (another program is writing)"_s);
        QVERIFY(!f.chat->busy());
        QVERIFY(f.messages().isEmpty());
        QVERIFY(f.codex.runs().isEmpty());
    }

    // Another program holds the write lock when the answer (or the failure) arrives: the chat neither waits for it
    // nor loses the text. It stays busy and shows the message pending, and the message is stored once when the lock
    // is free.
    void anAnswerUnderAHeldLockIsKeptAndStoredOnce_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("row");
        QTest::newRow("answer") << true << u"JexAI|assistant|answer|All paid."_s;
        QTest::newRow("failure") << false << u"Pavonet|system|error|Ask failed: no tool"_s;
    }

    void anAnswerUnderAHeldLockIsKeptAndStoredOnce()
    {
        QFETCH(bool, answered);
        QFETCH(QString, row);
        Fixture f;
        f.t.db().setBusyTimeout(100);
        JexAI::AnswerDone answer;
        WorkTerminalChat chat(f.t.db(), f.t.path(), u"ops"_s, Fixture::answeredLater(answer));
        chat.ask(u"Status?"_s, f.context);
        QTRY_VERIFY(answer);
        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        answer(answered ? Result<QString>(u"All paid."_s) : Result<QString>(Failure { u"no tool"_s }));
        QVERIFY(chat.busy());
        const QList<WorkMessageRecord> pending = chat.pendingMessages(f.context.id);
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().speaker + u"|"_s + pending.first().role + u"|"_s + pending.first().kind + u"|"_s
                     + pending.first().body,
                 row);
        QVERIFY(chat.pendingMessages(u"ctx:ops:other"_s).isEmpty());
        QCOMPARE(f.messages(), QStringList { u"Remy|remy|message|Status?"_s });

        QVERIFY(f.t.engineExec(u"COMMIT;"_s));
        QTRY_VERIFY(!chat.busy());
        QVERIFY(chat.pendingMessages(f.context.id).isEmpty());
        QCOMPARE(f.messages(), (QStringList { u"Remy|remy|message|Status?"_s, row }));
        QCOMPARE(chat.error(), answered ? std::nullopt : std::optional<QString>(u"no tool"_s));
    }

    // An ops ask answered while another program writes: the ask and its chat copy are stored together once the lock
    // is free, and only then is the ask reported answered.
    void anAskAnsweredUnderAHeldLockIsAnsweredWhenFree()
    {
        Fixture f;
        f.t.db().setBusyTimeout(100);
        f.t.engineExec(u"INSERT INTO ask(id, ts, question, urgency, status) "
                       "VALUES('ask:1', '2025-01-01T00:00:00Z', 'Who signs?', 'normal', 'open');"_s);
        JexAI::AnswerDone answer;
        WorkTerminalChat chat(f.t.db(), f.t.path(), u"ops"_s, Fixture::answeredLater(answer));
        QSignalSpy answered(&chat, &WorkTerminalChat::askAnswered);
        OpsAskRow ask;
        ask.id = u"ask:1"_s;
        ask.question = u"Who signs?"_s;
        chat.answerAsk(ask, f.context);
        QTRY_VERIFY(answer);
        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        answer(u"Remy signs."_s);
        QCOMPARE(answered.size(), 0);
        QCOMPARE(chat.pendingMessages(f.context.id).size(), 1);
        QVERIFY(f.t.engineExec(u"COMMIT;"_s));
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(f.t.engineScalar(u"SELECT status || '|' || answer FROM ask;"_s), u"answered|Remy signs."_s);
        QCOMPARE(f.messages(), QStringList { u"JexAI|assistant|answer|Remy signs."_s });
        QVERIFY(chat.pendingMessages(f.context.id).isEmpty());
    }

    void answerIsStoredInTheContextItWasAskedIn()
    {
        Fixture f;
        f.t.engineExec(u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, summary, "
                       "updated_at) VALUES('i1', 'ctx:ops:pay', 'ops', 'task', 'Check totals', 'open', 'high', '', "
                       "'2025-01-01T00:00:00Z');"_s);
        f.t.engineExec(u"INSERT INTO work_evidence(id, context_id, module, kind, title, source, summary, created_at) "
                       "VALUES('e1', 'ctx:ops:pay', 'ops', 'pdf', 'Receipt', 'mail', '', '2025-01-01T00:00:00Z');"_s);
        QSignalSpy written(f.chat.get(), &WorkTerminalChat::rowsWritten);
        f.chat->ask(u"What is open?\nAnd why?"_s, f.context);
        QVERIFY(f.chat->busy());
        // One question at a time: a second one while the first is answered is dropped without a word.
        f.chat->ask(u"Second?"_s, f.context);
        QTRY_VERIFY(!f.chat->busy());
        QCOMPARE(f.chat->error(), std::nullopt);
        QCOMPARE(
            f.messages(),
            (QStringList { u"Remy|remy|message|What is open?\nAnd why?"_s, u"JexAI|assistant|answer|Fake answer."_s }));
        QCOMPARE(written.size(), 2);

        const QList<QJsonObject> runs = f.codex.runs();
        QCOMPARE(runs.size(), 1);
        const QString createdAt = f.t.engineScalar(u"SELECT created_at FROM work_message;"_s).value_or(QString());
        const QString packet = u"Selected work_context:\n- id: ctx:ops:pay\n- module: ops\n- kind: payroll\n"
                               u"- slug: pay\n- title: Payroll\n- subtitle: \n- status: active\n- owner: Remy\n"
                               u"- updated_at: 2025-01-01T00:00:00Z\n\nRecent work_message rows:\n- ["_s
            + createdAt
            + u"] Remy: What is open?\nAnd why?\n\nRecent work_item rows:\n- high open task: Check totals\n\n"
              u"Recent work_evidence rows:\n- pdf: Receipt - source: mail\n\nUser question:\nWhat is open?\nAnd why?"_s;
        QCOMPARE(runs.first()[u"stdin"_s].toString(), WorkChatPacket::instructions() + u"\n\n"_s + packet);
        QCOMPARE(WorkChatPacket::instructions().size(), 475);
    }

    void failuresAndBlankAnswers_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("timeoutSeconds");
        QTest::addColumn<QString>("errorStart"); // empty: no error
        QTest::addColumn<int>("rows");

        // The tool's blank answer is its failure; an assistant that answers blanks is shown below.
        QTest::newRow("blank answer") << u"blank"_s << 0 << u"Codex CLI draft failed: exit 0"_s << 2;
        QTest::newRow("tool fails") << u"fail"_s << 0 << u"Codex CLI draft failed: "_s << 2;
        QTest::newRow("no answer in time") << u"hang"_s << 1 << u"Codex CLI draft failed: no answer within 1 s"_s << 2;
    }

    void failuresAndBlankAnswers()
    {
        QFETCH(QString, mode);
        QFETCH(int, timeoutSeconds);
        QFETCH(QString, errorStart);
        QFETCH(int, rows);
        Fixture f;
        f.codex.setMode(mode);
        if (timeoutSeconds)
            QSettings().setValue(QLatin1String(CLIChatService::timeoutSettingKey), timeoutSeconds);
        f.chat->ask(u"Status?"_s, f.context);
        QTRY_VERIFY_WITH_TIMEOUT(!f.chat->busy(), TestWait::timeoutMs);
        const QStringList messages = f.messages();
        QCOMPARE(messages.size(), rows);
        if (errorStart.isEmpty()) {
            QCOMPARE(f.chat->error(), std::nullopt);
        } else {
            QVERIFY2(f.chat->error().value_or(QString()).startsWith(errorStart), qPrintable(*f.chat->error()));
            QCOMPARE(messages.last(), u"Pavonet|system|error|Ask failed: "_s + *f.chat->error());
        }
    }

    void aBlankAnswerStoresNothingAndIsNoError()
    {
        Fixture f;
        WorkTerminalChat chat(
            f.t.db(), f.t.path(), u"ops"_s,
            [](const QString&, const QString&, QObject* context, std::function<void(Result<QString>)> done) {
                return reportSoon<QString>(context, std::move(done), u" \n\t "_s);
            });
        chat.ask(u"Status?"_s, f.context);
        QVERIFY(chat.busy());
        QTRY_VERIFY(!chat.busy());
        QCOMPARE(chat.error(), std::nullopt);
        QCOMPARE(f.messages(), QStringList { u"Remy|remy|message|Status?"_s });
    }

    void theAnswerLandsInTheContextAskedInAfterAnotherIsSelected()
    {
        Fixture f;
        f.chat->ask(u"Status?"_s, f.context);
        WorkContextRow other = f.context;
        other.id = u"ctx:ops:other"_s;
        // The console shows another context meanwhile; its pane is busy too.
        f.chat->ask(u"Ignored"_s, other);
        QTRY_VERIFY(!f.chat->busy());
        QCOMPARE(f.messages().size(), 2);
        QVERIFY(f.messages(u"ctx:ops:other"_s).isEmpty());
    }

    void aLongConversationStillAsksWithItsNewestMessages()
    {
        Fixture f;
        f.codex.setMode(u"echo"_s);
        f.t.engineExec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 250) "
            "INSERT INTO work_message(id, context_id, module, speaker, role, kind, body, status, created_at) "
            "SELECT 'm' || i, 'ctx:ops:pay', 'ops', 'Agent', 'agent', 'message', 'old ' || i, 'posted', "
            "'2024-01-01T00:00:00Z' FROM n;"_s);
        f.chat->ask(u"Newest?"_s, f.context);
        QCOMPARE(f.chat->error(), std::nullopt);
        QTRY_VERIFY(!f.chat->busy());
        const QString prompt = f.codex.runs().first()[u"stdin"_s].toString();
        const QString section = prompt.section(u"Recent work_message rows:\n"_s, 1).section(u"\n\n"_s, 0, 0);
        const QStringList lines = section.split(u'\n');
        QCOMPARE(lines.size(), WorkChatPacket::rowLimit);
        QVERIFY(lines.first().endsWith(u"Agent: old 240"_s));
        QVERIFY(lines.last().endsWith(u"Remy: Newest?"_s));
    }

    void aSavedAskIsAnsweredIntoTheAskAndTheContext()
    {
        Fixture f;
        f.t.engineExec(u"INSERT INTO ask(id, ts, question, urgency, status) "
                       "VALUES('ask:1', '2025-01-01T00:00:00Z', 'Who signs?', 'normal', 'open');"_s);
        QSignalSpy answered(f.chat.get(), &WorkTerminalChat::askAnswered);
        QSignalSpy failed(f.chat.get(), &WorkTerminalChat::askAnswerFailed);
        OpsAskRow ask;
        ask.id = u"ask:1"_s;
        ask.question = u"Who signs?"_s;
        f.chat->answerAsk(ask, f.context);
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(answered.first().first().toString(), u"ask:1"_s);
        QCOMPARE(f.t.engineScalar(u"SELECT status || '|' || answer || '|' || answered_by FROM ask;"_s),
                 u"answered|Fake answer.|JexAI"_s);
        QCOMPARE(f.messages(), QStringList { u"JexAI|assistant|answer|Fake answer."_s });

        f.codex.setMode(u"fail"_s);
        f.chat->answerAsk(ask, f.context);
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), u"ask:1"_s);
        QVERIFY(failed.first().at(1).toString().startsWith(u"Codex CLI draft failed: "_s));
        QCOMPARE(f.messages().size(), 1);
    }

    // An answer the ask did not take (removed by another connection while the assistant worked) is a failure: the
    // create sheet must not close as if the ask were answered.
    void anAnswerTheAskDidNotTakeIsNoAnswer()
    {
        Fixture f;
        f.t.engineExec(u"INSERT INTO ask(id, ts, question, urgency, status) "
                       "VALUES('ask:1', '2025-01-01T00:00:00Z', 'Who signs?', 'normal', 'open');"_s);
        QSignalSpy answered(f.chat.get(), &WorkTerminalChat::askAnswered);
        QSignalSpy failed(f.chat.get(), &WorkTerminalChat::askAnswerFailed);
        OpsAskRow ask;
        ask.id = u"ask:1"_s;
        ask.question = u"Who signs?"_s;
        f.chat->answerAsk(ask, f.context);
        f.t.engineExec(u"DELETE FROM ask;"_s);
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(1).toString(), u"Saving the answer failed: the ask is no longer stored"_s);
        QCOMPARE(answered.size(), 0);
        QVERIFY(f.messages().isEmpty());
    }

    void goingAwayStopsTheAssistant()
    {
        Fixture f;
        f.codex.setMode(u"hang"_s);
        f.chat->ask(u"Status?"_s, f.context);
        QTRY_COMPARE(f.codex.runs().size(), 1);
        const QJsonObject run = f.codex.runs().first();
        f.chat.reset();
        QTRY_VERIFY(FakeCodex::processGone(run[u"pid"_s].toInteger()));
        QCOMPARE(f.messages().size(), 1);
    }
};

PAVONET_TEST_CLASS(TestWorkTerminalChat)
} // namespace TestWorkTerminalChatFile
#include "TestWorkTerminalChat.moc"
