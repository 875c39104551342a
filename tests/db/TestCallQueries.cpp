#include "TestRegistry.h"

#include "db/CallQueries.h"
#include "db/CallRows.h"
#include "db/ProposalQueries.h"
#include "db/ProposalRows.h"
#include "doubles/TempDatabase.h"

#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

namespace TestCallQueriesFile {
namespace {

constexpr qint64 baseTime = 1700000000000;

// The recorder's insert when recording starts (only the columns this test needs).
bool insertRecording(LocalDB& db, const QString& id, const CallRecordingContext& context, qint64 startedAt,
                     const DbValue& contactId, const DbValue& conversationId)
{
    return db.run(QStringLiteral("INSERT INTO call_recording(id, workspace_id, calendar_event_id, contact_id, "
                                 "conversation_id, title, source_app, source_bundle_id, capture_backend, capture_mode, "
                                 "started_at, audio_path, consent_required, consent_granted, consent_note, "
                                 "disclosure_mode, processing_status, created_at, updated_at) "
                                 "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);"),
                  { id, db.activeWorkspaceId(), context.calendarEventId, contactId, conversationId,
                    QStringLiteral("Manual recording"), context.sourceApp, context.sourceBundleId,
                    QStringLiteral("avaudiorecorder"), QStringLiteral("mic_only"), startedAt,
                    QStringLiteral("/rec/") + id + QStringLiteral("/mic.m4a"), context.consentRequired ? 1 : 0,
                    context.consentGranted ? 1 : 0, context.consentNote, context.disclosureMode,
                    QStringLiteral("recording"), startedAt, startedAt });
}

// A recording as another writer left it, with free SQL for the columns a case varies.
void addRecording(TempDatabase& t, const QString& id, qint64 startedAt, const QString& extraColumns = QString(),
                  const QString& extraValues = QString())
{
    t.engineExec(QStringLiteral("INSERT INTO call_recording(id, workspace_id, started_at, processing_status, "
                                "created_at, updated_at%3) VALUES('%1', 'local', %2, 'ready', 1, 1%4);")
                     .arg(id)
                     .arg(startedAt)
                     .arg(extraColumns, extraValues));
}

void addSegment(TempDatabase& t, const QString& callId, int index, const QString& text)
{
    t.engineExec(QStringLiteral("INSERT INTO call_transcript(id, workspace_id, call_id, segment_index, text, "
                                "created_at, updated_at) VALUES('%1:%2', 'local', '%1', %2, '%3', 1, 1);")
                     .arg(callId)
                     .arg(index)
                     .arg(text));
}

} // namespace

class TestCallQueries final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void manualRecordingWithoutContactIsStored()
    {
        const CallRecordingContext& manual = CallRecordingContext::manual();
        QVERIFY(manual.consentRequired);
        QVERIFY(!manual.consentGranted);
        QCOMPARE(manual.contactId, QString());
        QCOMPARE(manual.conversationId, QString());
        QCOMPARE(manual.calendarEventId, QString());

        TempDatabase t;
        LocalDB& db = t.db();
        // Empty text is no valid reference under the enforced foreign keys; that is why the links bind NULL.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*FOREIGN KEY.*"));
        QVERIFY(!insertRecording(db, QStringLiteral("call-empty"), manual, baseTime, manual.contactId,
                                 manual.conversationId));

        QVERIFY(insertRecording(db, QStringLiteral("call-1"), manual, baseTime, callLinkValue(manual.contactId),
                                callLinkValue(manual.conversationId)));
        addSegment(t, QStringLiteral("call-1"), 0, QStringLiteral("hello"));
        QVERIFY(CallQueries(db)
                    .storeCallSummary(QStringLiteral("call-1"), QStringLiteral("Summary"), QStringLiteral("JexAI"), {})
                    .ok());
        QVERIFY(ProposalQueries(db)
                    .createCRMProposalsForCall(QStringLiteral("call-1"), QStringLiteral("Manual recording"),
                                               QStringLiteral("Summary"), QStringLiteral("hello"))
                    .ok());
        QVERIFY(
            CallQueries(db).updateCallProcessing(QStringLiteral("call-1"), QStringLiteral("ready"), std::nullopt).ok());

        const QList<CallRecordingRow> rows = CallQueries(db).recentCallRecordings(8);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).contactId, QString());
        QCOMPARE(rows.at(0).conversationId, QString());
        QCOMPARE(rows.at(0).summary, QStringLiteral("Summary"));
        QCOMPARE(rows.at(0).processingStatus, QStringLiteral("ready"));
        QCOMPARE(ProposalQueries(db).fetchCRMUpdateProposals(QStringLiteral("pending"), 20).size(), 2);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT consent_required || consent_granted || source_app || ' ' || "
                                               "consent_note FROM call_recording WHERE id='call-1';")),
                 QStringLiteral("10Pavonet User-started from Pavonet; participant consent must be handled by the "
                                "user."));
    }

    void recentRecordingsListNewestFirst()
    {
        TempDatabase t;
        addRecording(t, QStringLiteral("old"), baseTime, QStringLiteral(", title"), QStringLiteral(", 'Old call'"));
        addRecording(t, QStringLiteral("untitled"), baseTime + 1);
        addRecording(t, QStringLiteral("running"), baseTime + 2,
                     QStringLiteral(", title, ended_at, duration_ms, capture_mode"),
                     QStringLiteral(", 'Live', NULL, NULL, 'mic_and_system'"));
        addRecording(t, QStringLiteral("deleted"), baseTime + 3, QStringLiteral(", deleted_at"), QStringLiteral(", 5"));
        t.engineExec(QStringLiteral("INSERT INTO call_recording(id, workspace_id, started_at, created_at, updated_at) "
                                    "VALUES('elsewhere', 'other', %1, 1, 1);")
                         .arg(baseTime + 4));
        t.engineExec(QStringLiteral("UPDATE call_recording SET ended_at=started_at+60000, duration_ms=60000, "
                                    "audio_path='/a.m4a' WHERE id='old';"));

        const QList<CallRecordingRow> rows = CallQueries(t.db()).recentCallRecordings(8);
        QStringList ids;
        for (const CallRecordingRow& row : rows)
            ids << row.id;
        QCOMPARE(ids, (QStringList { "running", "untitled", "old" }));
        QCOMPARE(rows.at(0),
                 (CallRecordingRow { "running", "", "", "Live", baseTime + 2, 0, 0, "", "mic_and_system", "ready", "",
                                     "" }));
        QCOMPARE(rows.at(1).title, QStringLiteral("Call"));
        QCOMPARE(rows.at(2),
                 (CallRecordingRow { "old", "", "", "Old call", baseTime, baseTime + 60000, 60000, "/a.m4a", "mic_only",
                                     "ready", "", "" }));
        QCOMPARE(CallQueries(t.db()).recentCallRecordings(1).size(), 1);
    }

    void processingStateIsStoredWithoutNullError()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addRecording(t, QStringLiteral("call-1"), baseTime);
        t.engineExec(QStringLiteral("INSERT INTO call_recording(id, workspace_id, started_at, created_at, updated_at) "
                                    "VALUES('elsewhere', 'other', 1, 1, 1);"));
        db.setClock([] { return baseTime + 9; });

        QVERIFY(CallQueries(db)
                    .updateCallProcessing(QStringLiteral("call-1"), QStringLiteral("failed"),
                                          QStringLiteral("Transcript was empty; summary skipped."))
                    .ok());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT processing_error FROM call_recording WHERE id='call-1';")),
                 QStringLiteral("Transcript was empty; summary skipped."));

        QVERIFY(
            CallQueries(db).updateCallProcessing(QStringLiteral("call-1"), QStringLiteral("ready"), std::nullopt).ok());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT processing_status || '|' || typeof(processing_error) || '|' || "
                                               "processing_error || '|' || updated_at FROM call_recording "
                                               "WHERE id='call-1';")),
                 QStringLiteral("ready|text||%1").arg(baseTime + 9));

        QVERIFY(CallQueries(db)
                    .updateCallProcessing(QStringLiteral("elsewhere"), QStringLiteral("ready"), std::nullopt)
                    .ok());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COALESCE(processing_status, '') || updated_at FROM "
                                               "call_recording WHERE id='elsewhere';")),
                 QStringLiteral("queued1"));
    }

    void storingASummaryAgainReplacesIt()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addRecording(t, QStringLiteral("call-1"), baseTime);
        db.setClock([] { return baseTime; });
        QVERIFY(CallQueries(db)
                    .storeCallSummary(QStringLiteral("call-1"), QStringLiteral("First"), QStringLiteral("JexAI"), {})
                    .ok());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT warnings_json || '|' || prompt_ref || '|' || key_points_json "
                                               "FROM call_summary;")),
                 QStringLiteral("[]|call-summary-v1|[]"));
        const QString emptyHash = t.engineScalar(QStringLiteral("SELECT transcript_hash FROM call_summary;")).value();
        bool isNumber = false;
        emptyHash.toLongLong(&isNumber);
        QVERIFY(isNumber);

        addSegment(t, QStringLiteral("call-1"), 0, QStringLiteral("hello"));
        db.setClock([] { return baseTime + 5; });
        QVERIFY(CallQueries(db)
                    .storeCallSummary(QStringLiteral("call-1"), QStringLiteral("Second"), QStringLiteral("other-model"),
                                      { QStringLiteral("System audio failed"), QStringLiteral("a \"quote\"") })
                    .ok());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM call_summary;")), QStringLiteral("1"));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT id || '|' || summary || '|' || model || '|' || warnings_json || "
                                               "'|' || created_at || '|' || updated_at FROM call_summary;")),
                 QStringLiteral("csum:call-1|Second|other-model|[\"System audio failed\",\"a \\\"quote\\\"\"]|%1|%2")
                     .arg(baseTime)
                     .arg(baseTime + 5));
        QVERIFY(t.engineScalar(QStringLiteral("SELECT transcript_hash FROM call_summary;")) != emptyHash);
    }

    void transcriptJoinsSegmentsInOrder()
    {
        TempDatabase t;
        addRecording(t, QStringLiteral("call-1"), baseTime);
        addSegment(t, QStringLiteral("call-1"), 2, QStringLiteral("third"));
        addSegment(t, QStringLiteral("call-1"), 0, QStringLiteral("first"));
        addSegment(t, QStringLiteral("call-1"), 1, QStringLiteral("second"));
        QCOMPARE(CallQueries(t.db()).transcriptText(QStringLiteral("call-1")), QStringLiteral("first\nsecond\nthird"));
        QCOMPARE(CallQueries(t.db()).transcriptText(QStringLiteral("unknown")), QString());
    }
};

PAVONET_TEST_CLASS(TestCallQueries)
} // namespace TestCallQueriesFile
#include "TestCallQueries.moc"
