#include "inbox/thread/ThreadAssistantController.h"

#include "AI/JexDraftService.h"
#include "AI/TranslationService.h"
#include "TestRegistry.h"
#include "db/KeptWrites.h"
#include "doubles/FakeCodex.h"
#include "inbox/thread/ThreadFixture.h"
#include "platform/UnavailableTranslator.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

namespace TestThreadAssistantControllerFile {
namespace {
using namespace Qt::StringLiterals;
using Phase = ThreadAssistantController::DraftPhase;
using SummaryPhase = ThreadAssistantController::SummaryPhase;

// A translator whose steps answer only when the test says so.
class ManualTranslator final : public Translator
{
public:
    StatusDone status;
    ReadyDone ready;
    OutputDone output;
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    void pairStatus(const QString&, const QString&, StatusDone done) override { status = std::move(done); }
    void prepare(const QString&, ReadyDone done) override { ready = std::move(done); }
    void translate(const QString&, const QString&, OutputDone done) override { output = std::move(done); }
};

QByteArray draftObject(const QString& draft)
{
    return (u"{\"draft\": \""_s + draft
            + u"\", \"metadata\": {\"intent\": \"\", \"tone\": \"\", \"language\": \"de\", \"confidence\": 0.7, "
              "\"used_message_labels\": [], \"used_note_ids\": [], \"warnings\": [], \"send_side_effect\": false}}"_s)
        .toUtf8();
}

// A thread with two text messages and one contact; the assistant over it and a translator of the test's choice. The
// fake engine moves HOME, so a test installs its fake codex after making the rig.
struct Rig
{
    ThreadFixture f;
    UnavailableTranslator unavailable;
    ManualTranslator manual;
    TranslationService translation;
    ThreadAssistantController assistant { f.thread, f.ai, f.drafts, translation };
    QString chat;

    explicit Rig(bool manualTranslator = false)
    {
        translation.setTranslator(manualTranslator ? static_cast<Translator*>(&manual) : &unavailable);
        chat = f.addConversation(u"WHATSAPP"_s, u"acc"_s, u"ana"_s, u"Ana"_s, 2000);
        f.addMessage(chat, u"m1"_s, 1000, u"Are we still on for Friday?"_s);
        f.addMessage(chat, u"m2"_s, 2000, u"Yes, 3pm works"_s, u"OUT"_s);
        f.open(u"ct:WHATSAPP:ana"_s);
    }
};
} // namespace

class TestThreadAssistantController final : public QObject
{
    Q_OBJECT

private slots:
    void summaryRunsShowsCitationsAndDismisses()
    {
        Rig rig;
        FakeCodex codex;
        codex.setAnswer("Situation: meeting Friday [M1] [M2].\n");
        QVERIFY(rig.assistant.canSummarize());
        rig.assistant.summarizeThread();
        QCOMPARE(rig.assistant.summaryState().phase, SummaryPhase::Loading);
        QVERIFY(!rig.assistant.canSummarize());
        QCOMPARE(rig.assistant.summaryLoadingText(), u"Summarizing with Codex CLI"_s);
        QTRY_COMPARE(rig.assistant.summaryState().phase, SummaryPhase::Ready);
        const LocalAIThreadSummary& summary = *rig.assistant.summaryState().summary;
        QCOMPARE(summary.text, u"Situation: meeting Friday [M1] [M2]."_s);
        QCOMPARE(ThreadAssistantController::citationLine(summary), u"Used 2 local messages: [M1] [M2]"_s);
        rig.assistant.dismissSummary();
        QCOMPARE(rig.assistant.summaryState().phase, SummaryPhase::Idle);
    }

    void summaryNoticesComeBeforeAnyRun()
    {
        Rig rig;
        FakeCodex codex(false);
        rig.assistant.summarizeThread();
        QCOMPARE(rig.assistant.summaryState().phase, SummaryPhase::MissingModel);
        // Without text the missing text is reported first, even with no back-end.
        rig.f.database.engineExec(u"UPDATE unified_message SET body='  ';"_s);
        QSignalSpy loaded(&rig.f.thread, &ThreadPaneController::threadLoaded);
        rig.f.thread.load();
        QVERIFY(loaded.wait(TestWait::timeoutMs));
        rig.assistant.summarizeThread();
        QCOMPARE(rig.assistant.summaryState().phase, SummaryPhase::Empty);
        QVERIFY(codex.runs().isEmpty());
    }

    void cancelledSummaryNeverShowsAndItsToolStops()
    {
        Rig rig;
        FakeCodex codex;
        codex.setMode(u"hang"_s);
        rig.assistant.summarizeThread();
        QTRY_COMPARE(codex.runs().size(), 1);
        rig.assistant.cancelSummary();
        QCOMPARE(rig.assistant.summaryState().phase, SummaryPhase::Idle);
        const qint64 pid = codex.runs().first()[u"pid"_s].toInteger();
        QTRY_VERIFY(FakeCodex::processGone(pid));

        codex.setMode(u"answer"_s);
        rig.assistant.summarizeThread();
        QTRY_COMPARE(rig.assistant.summaryState().phase, SummaryPhase::Ready);
    }

    // The draft arrives while another program writes: it shows at once, and where it came from is stored once the
    // lock is free rather than lost.
    void draftUnderAHeldLockIsRecordedWhenFree()
    {
        Rig rig;
        FakeCodex codex;
        codex.setMode(u"fenced"_s);
        rig.f.database.db().setBusyTimeout(100);
        QVERIFY(rig.f.database.engineExec(u"BEGIN IMMEDIATE;"_s));
        rig.assistant.draftReply();
        QTRY_COMPARE(rig.assistant.draftState().phase, Phase::Ready);
        QCOMPARE(rig.f.database.db().kept().pendingCount(), 1);
        QVERIFY(rig.f.database.engineExec(u"COMMIT;"_s));
        QTRY_COMPARE(rig.f.database.db().kept().pendingCount(), 0);
        QCOMPARE(rig.f.database.engineScalar(u"SELECT COUNT(*) FROM draft_metadata;"_s), u"1"_s);
    }

    void draftIsRecordedAppliedAndUndone()
    {
        Rig rig;
        FakeCodex codex;
        codex.setMode(u"fenced"_s);
        QSignalSpy focus(&rig.f.thread, &ThreadPaneController::focusComposerRequested);
        connect(&rig.assistant, &ThreadAssistantController::composerFocusRequested, &rig.f.thread,
                &ThreadPaneController::focusComposerRequested);
        rig.assistant.draftReply();
        QCOMPARE(rig.assistant.draftState().phase, Phase::Loading);
        QCOMPARE(rig.assistant.draftState().label, u"Drafting reply with Codex CLI"_s);
        QTRY_COMPARE(rig.assistant.draftState().phase, Phase::Ready);
        QCOMPARE(rig.assistant.draftState().result->draft, u"Fenced draft."_s);
        QCOMPARE(
            rig.f.database.engineScalar(u"SELECT COUNT(*) FROM draft_metadata WHERE contact_id='ct:WHATSAPP:ana';"_s),
            u"1"_s);
        // The prompt carried the thread; nothing was queued to send.
        QVERIFY(codex.runs().first()[u"stdin"_s].toString().contains(u"OUT WHATSAPP"_s));
        QCOMPARE(rig.f.database.engineScalar(u"SELECT COUNT(*) FROM outbound_draft;"_s), u"0"_s);

        rig.f.thread.setComposer(u"Hi"_s);
        rig.assistant.applyDraft(false);
        QCOMPARE(rig.f.thread.composer(), u"Hi\n\nFenced draft."_s);
        rig.assistant.applyDraft(false);
        QCOMPARE(rig.f.thread.composer(), u"Hi\n\nFenced draft.\n\nFenced draft."_s);
        rig.assistant.undoDraft();
        QCOMPARE(rig.f.thread.composer(), u"Hi\n\nFenced draft."_s);
        QVERIFY(!rig.assistant.canUndo());
        rig.f.thread.setComposer(u"   "_s);
        rig.assistant.applyDraft(false);
        QCOMPARE(rig.f.thread.composer(), u"Fenced draft."_s);
        rig.assistant.undoDraft();
        QCOMPARE(rig.f.thread.composer(), u"   "_s);
        rig.assistant.applyDraft(true);
        QCOMPARE(rig.f.thread.composer(), u"Fenced draft."_s);
        QCOMPARE(focus.size(), 6);
        QCOMPARE(rig.assistant.draftState().phase, Phase::Ready); // the preview stays
    }

    void newerRunSupersedesAndCancelledResultIsDropped()
    {
        Rig rig;
        FakeCodex codex;
        codex.setMode(u"hang"_s);
        int generated = 0;
        rig.assistant.setOnDraftGenerated([&](const JexDraftResult&) { ++generated; });
        rig.assistant.draftReply();
        QTRY_COMPARE(codex.runs().size(), 1);
        rig.assistant.cancelDraft();
        QCOMPARE(rig.assistant.draftState().phase, Phase::Idle);
        codex.setMode(u"prose"_s);
        rig.assistant.draftReply();
        QTRY_COMPARE(rig.assistant.draftState().phase, Phase::Ready);
        QCOMPARE(rig.assistant.draftState().result->responseMetadata.warnings,
                 QStringList { JexDraftService::repairWarning() });
        QTest::qWait(50);
        QCOMPARE(generated, 1);
    }

    void contactSwitchResetsBothStrips()
    {
        Rig rig;
        FakeCodex codex;
        codex.setMode(u"hang"_s);
        const QString other = rig.f.addConversation(u"WHATSAPP"_s, u"acc"_s, u"bo"_s, u"Bo"_s, 3000);
        rig.f.addMessage(other, u"b1"_s, 3000, u"hello"_s);
        rig.assistant.summarizeThread();
        rig.assistant.draftReply();
        QTRY_COMPARE(codex.runs().size(), 2);
        rig.f.open(u"ct:WHATSAPP:bo"_s);
        QCOMPARE(rig.assistant.summaryState().phase, SummaryPhase::Idle);
        QCOMPARE(rig.assistant.draftState().phase, Phase::Idle);
        QTest::qWait(50);
        QCOMPARE(rig.assistant.draftState().phase, Phase::Idle);
    }

    void rewriteRefusalsAndMissingBackEnd()
    {
        Rig rig;
        FakeCodex codex(false);
        rig.f.thread.setComposer(u" \n "_s);
        QVERIFY(!rig.assistant.canRewrite());
        rig.assistant.rewriteComposer(JexDraftRewriteAction::Shorten, std::nullopt);
        QCOMPARE(rig.assistant.draftState().phase, Phase::Error);
        QCOMPARE(rig.assistant.draftState().error, u"There is no composer text to rewrite."_s);
        rig.f.thread.setComposer(u"hello"_s);
        rig.assistant.rewriteComposer(JexDraftRewriteAction::Shorten, std::nullopt);
        QCOMPARE(rig.assistant.draftState().phase, Phase::MissingModel);
        QCOMPARE(rig.assistant.draftState().missingModel.displayName, u"JexAI"_s);
    }

    void rewriteRunsAsAPreview()
    {
        Rig rig;
        FakeCodex codex;
        codex.setAnswer(draftObject(u"Hello, \\\"Friday 3pm\\\" then!"_s));
        rig.f.thread.setComposer(u"hi \"Friday 3pm\""_s);
        rig.assistant.rewriteComposer(JexDraftRewriteAction::Warmer, std::nullopt);
        QCOMPARE(rig.assistant.draftState().label, u"Make warmer with Codex CLI"_s);
        QTRY_COMPARE(rig.assistant.draftState().phase, Phase::Ready);
        QCOMPARE(rig.assistant.draftState().result->operationLabel, u"Make warmer"_s);
        QCOMPARE(rig.f.thread.composer(), u"hi \"Friday 3pm\""_s); // untouched until Accept
    }

    void unavailableTranslationFallsBackToTheAssistant()
    {
        Rig rig;
        FakeCodex codex;
        codex.setAnswer(draftObject(u"Treffen \\\"Friday 3pm\\\""_s));
        QStringList labels;
        connect(&rig.assistant, &ThreadAssistantController::draftStateChanged, this, [&] {
            if (rig.assistant.draftState().phase == Phase::Loading)
                labels << rig.assistant.draftState().label;
        });
        rig.f.thread.setComposer(u"Meet \"Friday 3pm\""_s);
        rig.assistant.rewriteComposer(JexDraftRewriteAction::Translate, u"German"_s);
        QTRY_COMPARE(rig.assistant.draftState().phase, Phase::Ready);
        QCOMPARE(labels,
                 (QStringList { u"Preparing translation for German..."_s, u"Falling back to JexAI translate..."_s }));
        const JexDraftResult& result = *rig.assistant.draftState().result;
        QCOMPARE(result.operationLabel, u"Translate"_s);
        QCOMPARE(result.model.displayName, u"Codex CLI"_s);
        QVERIFY(result.responseMetadata.warnings.last().endsWith(
            u"On-device translation error: On-device translation is not available on this computer."_s));
        QVERIFY(codex.runs().first()[u"stdin"_s].toString().contains(u"Task: Translate the draft to German"_s));
    }

    void translationWithoutAnyBackEndEndsMissingModel()
    {
        Rig rig;
        FakeCodex codex(false);
        rig.f.thread.setComposer(u"hello"_s);
        rig.assistant.rewriteComposer(JexDraftRewriteAction::Translate, std::nullopt);
        QTRY_COMPARE(rig.assistant.draftState().phase, Phase::MissingModel);
    }

    void onDeviceTranslationAndLateStatusOfACancelledRun()
    {
        Rig rig(true);
        FakeCodex codex(false);
        rig.f.thread.setComposer(u"Meet \"Friday 3pm\""_s);
        rig.assistant.rewriteComposer(JexDraftRewriteAction::Translate, u"German"_s);
        QVERIFY(rig.manual.status);
        rig.manual.status(Translator::PairStatus::Installed);
        QCOMPARE(rig.assistant.draftState().label, u"Translating to German..."_s);
        rig.manual.ready(Result<void>());
        rig.manual.output(Translator::Output { u" Treffen \"Friday 3pm\" "_s, u"en"_s, u"de"_s, {} });
        QCOMPARE(rig.assistant.draftState().phase, Phase::Ready);
        const JexDraftResult& result = *rig.assistant.draftState().result;
        QCOMPARE(result.draft, u"Treffen \"Friday 3pm\""_s);
        QCOMPARE(result.model.displayName, TranslationService::modelName());
        QCOMPARE(result.responseMetadata.confidence, 0.9);
        QCOMPARE(result.responseMetadata.language, u"German"_s);

        // A run cancelled while the platform works: its late progress and result change nothing.
        rig.assistant.rewriteComposer(JexDraftRewriteAction::Translate, u"German"_s);
        const Translator::StatusDone lateStatus = rig.manual.status;
        rig.assistant.cancelDraft();
        QCOMPARE(rig.assistant.draftState().phase, Phase::Idle);
        lateStatus(Translator::PairStatus::Supported);
        QCOMPARE(rig.assistant.draftState().phase, Phase::Idle);
        QVERIFY(!rig.translation.hasActiveRequest());
    }
};

PAVONET_TEST_CLASS(TestThreadAssistantController)
} // namespace TestThreadAssistantControllerFile
#include "TestThreadAssistantController.moc"
