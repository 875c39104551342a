#include "TestRegistry.h"

#include "db/CallRuleQueries.h"
#include "db/CallRuleRows.h"
#include "doubles/TempDatabase.h"

#include <QSettings>
#include <QtTest>

namespace TestCallRuleQueriesFile {
namespace {

constexpr qint64 now = 1700000000000;

// The user's choice of workspace, made the way the web workspace store makes it; each workspace has a conversation
// so the choice is not repaired away from it.
void choose(TempDatabase& t, const QString& workspace)
{
    t.engineExec(QStringLiteral("INSERT OR IGNORE INTO unified_conversation(id, workspace_id, channel, account_id, "
                                "external_id, last_ts) VALUES('wa:a:%1', '%1', 'WHATSAPP', 'a', '%1', 1);")
                     .arg(workspace));
    QCOMPARE(t.db().selectWorkspace(workspace, std::nullopt), workspace);
}

// A setter of the auto-recorder: changes the rule it read, by that rule's id.
void enable(TempDatabase& t, const CallRecordingRuleRow& rule, qint64 updatedAt)
{
    QVERIFY(t.db().run(QStringLiteral("UPDATE call_recording_rule SET enabled=1, updated_at=? WHERE workspace_id=? "
                                      "AND id=?;"),
                       { updatedAt, t.db().activeWorkspaceId(), rule.id }));
}

QString rules(TempDatabase& t)
{
    return t
        .engineScalar(QStringLiteral("SELECT group_concat(workspace_id || '=' || enabled, ',') FROM "
                                     "(SELECT * FROM call_recording_rule ORDER BY workspace_id);"))
        .value_or(QString());
}

} // namespace

class TestCallRuleQueries final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void firstReadCreatesTheDisabledDefault()
    {
        TempDatabase t;
        t.db().setClock([] { return now; });
        const CallRecordingRuleRow expected { QStringLiteral("calendar-default"),
                                              QStringLiteral("calendar_meetings"),
                                              false,
                                              60,
                                              120,
                                              false,
                                              true,
                                              QStringLiteral("manual"),
                                              now };
        QCOMPARE(CallRuleQueries(t.db()).fetchCallRecordingRule(), expected);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT workspace_id || '|' || created_at FROM call_recording_rule;")),
                 QStringLiteral("local|%1").arg(now));

        // Stored values are read back as they stand; the default insert does not overwrite them.
        t.engineExec(QStringLiteral("UPDATE call_recording_rule SET enabled=1, start_lead_seconds=30, "
                                    "stop_grace_seconds=600, require_meeting_app=1, consent_required=0, "
                                    "disclosure_mode='announce', updated_at=5;"));
        QCOMPARE(CallRuleQueries(t.db()).fetchCallRecordingRule(),
                 (CallRecordingRuleRow { QStringLiteral("calendar-default"), QStringLiteral("calendar_meetings"), true,
                                         30, 600, true, false, QStringLiteral("announce"), 5 }));
        // Only 1 is true.
        t.engineExec(QStringLiteral("UPDATE call_recording_rule SET enabled=2, consent_required=7;"));
        const CallRecordingRuleRow odd = CallRuleQueries(t.db()).fetchCallRecordingRule();
        QVERIFY(!odd.enabled);
        QVERIFY(!odd.consentRequired);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM call_recording_rule;")), QStringLiteral("1"));
    }

    void eachWorkspaceHasItsOwnRule()
    {
        TempDatabase t;
        choose(t, QStringLiteral("A"));
        const CallRecordingRuleRow a = CallRuleQueries(t.db()).fetchCallRecordingRule();
        QCOMPARE(a.id, QStringLiteral("calendar-default"));
        enable(t, a, 10);

        // The second workspace gets a disabled rule of its own instead of none, and leaves A's alone.
        choose(t, QStringLiteral("B"));
        const CallRecordingRuleRow b = CallRuleQueries(t.db()).fetchCallRecordingRule();
        QVERIFY(b.id.startsWith(QStringLiteral("calendar-default:")));
        QVERIFY(!b.enabled);
        QCOMPARE(rules(t), QStringLiteral("A=1,B=0"));
        enable(t, b, 11);
        QCOMPARE(CallRuleQueries(t.db()).fetchCallRecordingRule().id, b.id);
        QVERIFY(CallRuleQueries(t.db()).fetchCallRecordingRule().enabled);

        choose(t, QStringLiteral("A"));
        QCOMPARE(CallRuleQueries(t.db()).fetchCallRecordingRule(),
                 (CallRecordingRuleRow { a.id, a.scope, true, 60, 120, false, true, QStringLiteral("manual"), 10 }));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM call_recording_rule;")), QStringLiteral("2"));
    }

    void unreadableRuleIsDisabled()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral("DROP TABLE call_recording_rule;"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("LocalDB.run prepare failed: .*")));
        const CallRecordingRuleRow rule = CallRuleQueries(t.db()).fetchCallRecordingRule();
        QCOMPARE(rule,
                 (CallRecordingRuleRow { QStringLiteral("calendar-default"), QStringLiteral("calendar_meetings"), false,
                                         60, 120, false, true, QStringLiteral("manual"), 0 }));
    }

    void autoRecordStateOfAnEvent()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral(
            "INSERT INTO call_auto_record_state(id, workspace_id, calendar_event_id, title, status, call_id, "
            "source_app, reason, updated_at) VALUES"
            "('s1', 'local', 'ev1', 'Standup', 'recording', 'call:1', 'Meet', 'Calendar rule matched', 7),"
            "('s2', 'local', 'ev2', 'Review', 'skipped', NULL, NULL, NULL, 8),"
            "('s3', 'other', 'ev3', 'Elsewhere', 'recording', NULL, NULL, NULL, 9);"));
        QCOMPARE(CallRuleQueries(t.db()).callAutoRecordState(QStringLiteral("ev1")),
                 (CallAutoRecordStateRow { "s1", "ev1", "Standup", "recording", "call:1", "Meet",
                                           "Calendar rule matched", 7 }));
        QCOMPARE(CallRuleQueries(t.db()).callAutoRecordState(QStringLiteral("ev2")),
                 (CallAutoRecordStateRow { "s2", "ev2", "Review", "skipped", "", "", "", 8 }));
        QVERIFY(!CallRuleQueries(t.db()).callAutoRecordState(QStringLiteral("ev3")));
        QVERIFY(!CallRuleQueries(t.db()).callAutoRecordState(QStringLiteral("none")));
    }
};

PAVONET_TEST_CLASS(TestCallRuleQueries)
} // namespace TestCallRuleQueriesFile
#include "TestCallRuleQueries.moc"
