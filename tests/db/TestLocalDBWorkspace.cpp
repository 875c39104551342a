#include "TestRegistry.h"

#include "base/AppNotifications.h"
#include "db/CallRuleQueries.h"
#include "db/CallRuleRows.h"
#include "db/WorkspaceRow.h"
#include "doubles/TempDatabase.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtConcurrentRun>
#include <QtTest>

#include <sqlite3.h>

namespace {

const QString activeKey = LocalDB::activeWorkspaceIdKey;
const QString noticeKey = LocalDB::workspaceSelectionNoticeKey;

void clearPreferences()
{
    QSettings settings;
    settings.remove(activeKey);
    settings.remove(noticeKey);
    settings.sync();
}

std::optional<QString> preference(const QString& key)
{
    const QVariant value = QSettings().value(key);
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

void setPreference(const QString& key, const QVariant& value)
{
    QSettings settings;
    if (value.isNull())
        settings.remove(key);
    else
        settings.setValue(key, value.toString());
    settings.sync();
}

// Records "qorv.activeWorkspaceChanged" only.
class WorkspaceChanges final
{
public:
    // Starts after what earlier calls queued has been delivered.
    WorkspaceChanges()
        : m_spy((QCoreApplication::sendPostedEvents(), AppNotifications::instance()), &AppNotifications::posted)
    {
    }
    // Delivers what was queued, then tells the ids posted so far.
    QStringList ids()
    {
        QCoreApplication::sendPostedEvents();
        QStringList ids;
        for (const QList<QVariant>& call : std::as_const(m_spy)) {
            if (call.at(0).toString() == NotificationName::activeWorkspaceChanged)
                ids << call.at(1).toString();
        }
        return ids;
    }
    // Without delivering: what arrived during the call itself.
    qsizetype deliveredSoFar() const { return m_spy.count(); }

private:
    QSignalSpy m_spy;
};

// Live conversations as "workspace:last_ts", or "workspace:last_ts:deleted" for hidden ones.
void addConversations(TempDatabase& t, const QStringList& conversations)
{
    int n = 0;
    for (const QString& conversation : conversations) {
        const QStringList parts = conversation.split(QLatin1Char(':'));
        t.engineExec(QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, account_id, "
                                    "external_id, last_ts, deleted_at) VALUES('wa:a:%1', '%2', 'WHATSAPP', 'a', "
                                    "'%1', %3, %4);")
                         .arg(QString::number(++n), parts.at(0), parts.at(1),
                              parts.size() > 2 ? QStringLiteral("1") : QStringLiteral("NULL")));
    }
}

void setSelection(TempDatabase& t, const QVariant& selection)
{
    if (selection.isNull())
        return;
    t.engineExec(QStringLiteral("INSERT INTO sync_workspace_selection(key, workspace_id, org_id, updated_at) "
                                "VALUES('active', '%1', NULL, 7);")
                     .arg(selection.toString()));
}

void addDirectory(TempDatabase& t, const QString& id, const QString& name, const QString& org)
{
    t.engineExec(QStringLiteral("INSERT INTO sync_workspace(workspace_id, workspace_name, org_id, org_name, "
                                "updated_at) VALUES('%1', '%2', '%3', 'Org', 1);")
                     .arg(id, name, org));
}

QString selectionRow(LocalDB& db)
{
    return db
        .scalar(QStringLiteral("SELECT workspace_id || '|' || COALESCE(org_id,'NULL') || '|' || updated_at "
                               "FROM sync_workspace_selection WHERE key='active';"))
        .value_or(QStringLiteral("none"));
}

// True when the application's connection holds no transaction: the engine can take the write lock at once.
bool engineCanWrite(TempDatabase& t)
{
    sqlite3_busy_timeout(t.engine(), 0);
    const int code = sqlite3_exec(t.engine(), "BEGIN IMMEDIATE; COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(t.engine(), 5000);
    return code == SQLITE_OK;
}

// A workspace with legacy rows: a "web:" conversation with a message, a "web:" contact with an identity, a note and
// a deal, and a recorded call with a proposal pointing at the contact, the conversation and the deal.
void addLegacyRows(TempDatabase& t)
{
    t.engineExec(QStringLiteral(
        "INSERT INTO contact(id, workspace_id, display_name) VALUES('web:contact:1', 'local', 'Ann');"
        "INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle) "
        "VALUES('id:WHATSAPP:1', 'local', 'web:contact:1', 'WHATSAPP', '1');"
        "INSERT INTO contact_note(id, workspace_id, contact_id, body, ts) VALUES('note:1', 'local', "
        "'web:contact:1', 'n', 1);"
        "INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, last_ts, contact_id) "
        "VALUES('web:WHATSAPP:chat1', 'local', 'WHATSAPP', 'a', 'chat1', 3, 'web:contact:1');"
        "INSERT INTO unified_message(id, workspace_id, conversation_id, body, ts) VALUES('m1', 'local', "
        "'web:WHATSAPP:chat1', 'hello', 3);"
        "INSERT INTO deal(id, workspace_id, contact_id) VALUES('web:deal:9', 'local', 'web:contact:1');"
        "INSERT INTO company(id, workspace_id) VALUES('web:company:3', 'local');"
        "INSERT INTO crm_task(id, workspace_id, contact_id, title) VALUES('tk:1', 'local', 'web:contact:1', "
        "'call back');"
        "INSERT INTO crm_deal(id, workspace_id, contact_id, name) VALUES('dl:1', 'local', 'web:contact:1', 'Deal');"
        "INSERT INTO contact_tag(id, workspace_id, contact_id, tag) VALUES('tag:1', 'local', 'web:contact:1', 'vip');"
        "INSERT INTO contact_merge(id, workspace_id, primary_contact_id, merged_contact_id, signal, conv_ids_json, "
        "created_at) VALUES('mg:1', 'local', 'web:contact:1', 'ct:WHATSAPP:2', 'name', '[]', 1);"
        "INSERT INTO call_recording(id, workspace_id, contact_id, conversation_id, started_at, created_at, "
        "updated_at) VALUES('call:1', 'local', 'web:contact:1', 'web:WHATSAPP:chat1', 1, 1, 1);"
        "INSERT INTO crm_update_proposal(id, workspace_id, call_id, contact_id, deal_id, kind, title, payload_json, "
        "created_at, updated_at) VALUES('proposal:call:1:note', 'local', 'call:1', 'web:contact:1', 'web:deal:9', "
        "'note', 't', '{}', 1, 1);"));
}

} // namespace

class TestLocalDBWorkspace final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QCoreApplication::sendPostedEvents();
        clearPreferences();
    }

    void cleanup() { clearPreferences(); }

    void selectionAndPreferenceAreKeptInStep_data()
    {
        QTest::addColumn<QVariant>("selection");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("row"); // id|org|updated_at, "now" for a rewritten row
        QTest::addColumn<QStringList>("posted");

        const QVariant none;
        QTest::newRow("fresh file") << none << none << "local"
                                    << "local|NULL|now" << QStringList { "local" };
        QTest::newRow("selection wins over preference") << QVariant("A") << QVariant("B") << "A"
                                                        << "A|org-A|now" << QStringList { "A" };
        QTest::newRow("preference listed in the directory") << none << QVariant("A") << "A"
                                                            << "A|org-A|now" << QStringList { "A" };
        QTest::newRow("preference not in the directory") << none << QVariant("Z") << "Z"
                                                         << "Z|NULL|now" << QStringList { "Z" };
        QTest::newRow("blank selection") << QVariant("  ") << QVariant("  ") << "local"
                                         << "local|NULL|now" << QStringList { "local" };
        QTest::newRow("blank preference") << none << QVariant("") << "local"
                                          << "local|NULL|now" << QStringList { "local" };
        QTest::newRow("stores agree") << QVariant("A") << QVariant("A") << "A"
                                      << "A|NULL|7" << QStringList {};
        QTest::newRow("padded id is trimmed") << QVariant(" A\n") << QVariant(" A\n") << "A"
                                              << "A|org-A|now" << QStringList { "A" };
    }

    void selectionAndPreferenceAreKeptInStep()
    {
        QFETCH(QVariant, selection);
        QFETCH(QVariant, stored);
        QFETCH(QString, active);
        QFETCH(QString, row);
        QFETCH(QStringList, posted);

        TempDatabase t;
        t.db().setClock([] { return qint64(1000); });
        addDirectory(t, QStringLiteral("A"), QStringLiteral("Alpha"), QStringLiteral("org-A"));
        setSelection(t, selection);
        setPreference(activeKey, stored);
        WorkspaceChanges changes;

        QCOMPARE(t.db().activeWorkspaceId(), active);
        QCOMPARE(selectionRow(t.db()), QString(row).replace(QLatin1String("now"), QLatin1String("1000")));
        QCOMPARE(preference(activeKey), active);
        QCOMPARE(changes.deliveredSoFar(), 0);
        QCOMPARE(changes.ids(), posted);

        // Asked again, nothing more is written or posted.
        QCOMPARE(t.db().activeWorkspaceId(), active);
        QCOMPARE(changes.ids(), posted);
    }

    void repairMovesToTheBusiestWorkspace_data()
    {
        QTest::addColumn<QStringList>("conversations");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QVariant>("notice");

        // The selection is A, named "Alpha"; C is listed as "Cee", W is not listed.
        QTest::newRow("most conversations, ties by newest") << QStringList { "B:1", "B:2", "C:1", "C:9", "D:3" } << "C"
                                                            << QVariant("Workspace changed \u2014 showing Cee");
        QTest::newRow("unlisted workspace is named by its id")
            << QStringList { "W:1" } << "W" << QVariant("Workspace changed \u2014 showing W");
        QTest::newRow("hidden conversations do not count")
            << QStringList { "A:5:deleted", "B:1:deleted", "B:2:deleted", "W:1" } << "W"
            << QVariant("Workspace changed \u2014 showing W");
        QTest::newRow("active workspace has data") << QStringList { "A:1", "B:1", "B:2" } << "A" << QVariant();
        QTest::newRow("no other workspace has data") << QStringList { "B:1:deleted" } << "A" << QVariant();
    }

    void repairMovesToTheBusiestWorkspace()
    {
        QFETCH(QStringList, conversations);
        QFETCH(QString, active);
        QFETCH(QVariant, notice);

        TempDatabase t;
        addDirectory(t, QStringLiteral("A"), QStringLiteral("Alpha"), QStringLiteral("org-A"));
        addDirectory(t, QStringLiteral("C"), QStringLiteral("Cee"), QStringLiteral("org-C"));
        setSelection(t, QStringLiteral("A"));
        setPreference(activeKey, QStringLiteral("A"));
        addConversations(t, conversations);
        WorkspaceChanges changes;

        QCOMPARE(t.db().activeWorkspaceId(), active);
        QCOMPARE(t.db().activeWorkspaceId(false), active);
        QCOMPARE(selectionRow(t.db()).section(QLatin1Char('|'), 0, 0), active);
        QCOMPARE(preference(activeKey), active);
        const bool repaired = active != QLatin1String("A");
        QCOMPARE(changes.ids(), repaired ? QStringList { active } : QStringList {});
        if (active == QLatin1String("C"))
            QCOMPARE(selectionRow(t.db()).section(QLatin1Char('|'), 1, 1), QStringLiteral("org-C"));

        // The notice is handed out once.
        QCOMPARE(t.db().consumeWorkspaceSelectionNotice(),
                 notice.isNull() ? std::nullopt : std::optional<QString>(notice.toString()));
        QVERIFY(!t.db().consumeWorkspaceSelectionNotice());
    }

    void emptyWorkspaceIsRepairedWhenAnotherGetsItsFirstConversations()
    {
        TempDatabase t;
        setSelection(t, QStringLiteral("A"));
        setPreference(activeKey, QStringLiteral("A"));
        QCOMPARE(t.db().activeWorkspaceId(), QStringLiteral("A"));
        addConversations(t, { QStringLiteral("B:1") });
        QCOMPARE(t.db().activeWorkspaceId(), QStringLiteral("B"));
    }

    // The answer is kept only while the file is unchanged: a change committed by another connection, or written by
    // this one, is seen at the next call, and an emptied workspace is repaired then.
    void activeIdFollowsEveryChangeOfTheFile()
    {
        TempDatabase t;
        setSelection(t, QStringLiteral("A"));
        setPreference(activeKey, QStringLiteral("A"));
        addConversations(t, { QStringLiteral("A:1"), QStringLiteral("B:1") });
        QCOMPARE(t.db().activeWorkspaceId(), QStringLiteral("A"));
        QCOMPARE(t.db().activeWorkspaceId(), QStringLiteral("A"));

        // Written by another process, with nothing posted in this one.
        t.engineExec(QStringLiteral("UPDATE sync_workspace_selection SET workspace_id='B';"));
        QCOMPARE(t.db().activeWorkspaceId(false), QStringLiteral("B"));
        QCOMPARE(preference(activeKey), QStringLiteral("B"));

        // The last conversation of the active workspace goes: the next operation of any kind repairs.
        t.engineExec(QStringLiteral("UPDATE unified_conversation SET deleted_at=1 WHERE workspace_id='B';"));
        QCOMPARE(t.db().activeWorkspaceId(), QStringLiteral("A"));
        QCOMPARE(t.db().consumeWorkspaceSelectionNotice(), QStringLiteral("Workspace changed \u2014 showing A"));

        // Its own writes count too.
        QVERIFY(t.db().run(QStringLiteral("UPDATE unified_conversation SET deleted_at=NULL WHERE workspace_id='B';")));
        QVERIFY(t.db().run(QStringLiteral("UPDATE unified_conversation SET deleted_at=1 WHERE workspace_id='A';")));
        QCOMPARE(t.db().activeWorkspaceId(), QStringLiteral("B"));
        QCOMPARE(t.db().selectWorkspace(QStringLiteral("A"), std::nullopt), QStringLiteral("B"));
    }

    // A worker's connection (the inbox list read on a pool thread) answers what the application's connection
    // would, and writes neither the selection, the preference nor the notice, and posts nothing.
    void workerConnectionNeverWritesTheSelection()
    {
        TempDatabase t;
        addDirectory(t, QStringLiteral("A"), QStringLiteral("Alpha"), QStringLiteral("org-A"));
        t.engineExec(QStringLiteral("INSERT INTO sync_workspace_selection(key, workspace_id, org_id, updated_at) "
                                    "VALUES('active', ' A ', NULL, 7);"));
        setPreference(activeKey, QStringLiteral("Z"));
        addConversations(t, { QStringLiteral("B:1") });
        WorkspaceChanges changes;

        const QString path = t.path();
        const QStringList answers
            = QtConcurrent::run([path] {
                  LocalDB reader(path, LocalDB::Schema::Skip);
                  return QStringList { reader.activeWorkspaceId(false), reader.activeWorkspaceId(true),
                                       reader.activeWorkspaceId(true) };
              }).result();
        QCOMPARE(answers, (QStringList { "A", "B", "B" }));
        QCOMPARE(selectionRow(t.db()), QStringLiteral(" A |NULL|7"));
        QCOMPARE(preference(activeKey), QStringLiteral("Z"));
        QCOMPARE(preference(noticeKey), std::nullopt);
        QVERIFY(changes.ids().isEmpty());

        // The application's connection then keeps the stores in step and repairs.
        QCOMPARE(t.db().activeWorkspaceId(), QStringLiteral("B"));
        QCOMPARE(changes.ids(), (QStringList { "A", "B" }));
    }

    void changeIsPostedOnceQueuedAndOnlyOnRealChange()
    {
        TempDatabase t;
        addConversations(t, { QStringLiteral("B:1"), QStringLiteral("C:1") });
        QCOMPARE(t.db().selectWorkspace(QStringLiteral("B"), std::nullopt), QStringLiteral("B"));

        WorkspaceChanges changes;
        QCOMPARE(t.db().selectWorkspace(QStringLiteral("C"), std::nullopt), QStringLiteral("C"));
        QCOMPARE(changes.deliveredSoFar(), 0);
        QCOMPARE(changes.ids(), QStringList { QStringLiteral("C") });

        QCOMPARE(t.db().selectWorkspace(QStringLiteral(" C\n"), std::nullopt), QStringLiteral("C"));
        QCOMPARE(t.db().storeWorkspaceRows({ { "C", "Cee", "", "org", "Org", "", false } }, std::nullopt),
                 QStringLiteral("C"));
        t.db().activeWorkspaceId();
        QCOMPARE(changes.ids(), QStringList { QStringLiteral("C") });
        QCOMPARE(preference(activeKey), QStringLiteral("C"));
    }

    // Choosing a workspace is a press of the user's: while another program holds the write lock it waits for it no
    // longer than a press, whatever the connection's own wait, changes and posts nothing, and says why.
    void choiceUnderAHeldLockWaitsAsAPressAndChangesNothing()
    {
        TempDatabase t;
        addConversations(t, { QStringLiteral("B:1"), QStringLiteral("C:1") });
        QCOMPARE(t.db().selectWorkspace(QStringLiteral("B"), std::nullopt), QStringLiteral("B"));
        int waitInForce = 0;
        t.db().setClock([&t, &waitInForce] {
            waitInForce = std::max(waitInForce, t.db().busyTimeout());
            return qint64(1'700'000'000'000);
        });
        WorkspaceChanges changes;

        QVERIFY(t.engineExec(QStringLiteral("BEGIN IMMEDIATE;")));
        QCOMPARE(t.db().selectWorkspace(QStringLiteral("C"), std::nullopt).error(),
                 QStringLiteral("Choosing the workspace failed: database is locked"));
        QVERIFY(t.engineExec(QStringLiteral("COMMIT;")));
        QCOMPARE(t.db().activeWorkspaceId(), QStringLiteral("B"));
        QCOMPARE(waitInForce, LocalDB::pressLockWaitMs);
        QCOMPARE(t.db().busyTimeout(), 5000);
        QCOMPARE(preference(activeKey), QStringLiteral("B"));
        QVERIFY(changes.ids().isEmpty());

        QCOMPARE(t.db().selectWorkspace(QStringLiteral("C"), std::nullopt), QStringLiteral("C"));
        QCOMPARE(changes.ids(), QStringList { QStringLiteral("C") });
    }

    void closedConnectionNeitherPersistsNorPosts()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("LocalDB: failed to open .*")));
        LocalDB db(QStringLiteral("/proc/no-such-folder/qorvlocal.db"));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        WorkspaceChanges changes;
        QCOMPARE(db.activeWorkspaceId(), QStringLiteral("local"));
        setPreference(activeKey, QStringLiteral("P"));
        QCOMPARE(db.activeWorkspaceId(), QStringLiteral("P"));
        QCOMPARE(db.activeWorkspaceId(), QStringLiteral("P"));
        QVERIFY(changes.ids().isEmpty());
        QVERIFY(!db.selectWorkspace(QStringLiteral("Q"), std::nullopt).ok());
        QCOMPARE(db.activeWorkspaceId(), QStringLiteral("P"));
    }

    void firstSwitchMovesLegacyRows()
    {
        TempDatabase t;
        addLegacyRows(t);
        LocalDB& db = t.db();

        // A blank choice is "local": nothing moves.
        QCOMPARE(db.selectWorkspace(QStringLiteral("  "), std::nullopt), QStringLiteral("local"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT id FROM contact;")), QStringLiteral("web:contact:1"));

        WorkspaceChanges changes;
        QCOMPARE(db.selectWorkspace(QStringLiteral("W"), std::nullopt), QStringLiteral("W"));
        QCOMPARE(changes.ids(), QStringList { QStringLiteral("W") });
        QCOMPARE(db.scalar(QStringLiteral("SELECT id || '|' || contact_id FROM unified_conversation;")),
                 QStringLiteral("web:W:WHATSAPP:chat1|web:W:contact:1"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT conversation_id FROM unified_message;")),
                 QStringLiteral("web:W:WHATSAPP:chat1"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT id FROM contact;")), QStringLiteral("web:W:contact:1"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT contact_id FROM contact_identity;")),
                 QStringLiteral("web:W:contact:1"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT contact_id FROM contact_note;")), QStringLiteral("web:W:contact:1"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT id || '|' || contact_id FROM deal;")),
                 QStringLiteral("web:W:deal:9|web:W:contact:1"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT id FROM company;")), QStringLiteral("web:W:company:3"));
        // The call tables follow the renamed ids, so the foreign keys hold and the switch commits.
        QCOMPARE(db.scalar(QStringLiteral("SELECT contact_id || '|' || conversation_id FROM call_recording;")),
                 QStringLiteral("web:W:contact:1|web:W:WHATSAPP:chat1"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT contact_id || '|' || deal_id FROM crm_update_proposal;")),
                 QStringLiteral("web:W:contact:1|web:W:deal:9"));
        // So do the tasks, deals, tags and merges of the contact.
        for (const QString table : { "crm_task", "crm_deal", "contact_tag" }) {
            QCOMPARE(db.scalar(QStringLiteral("SELECT contact_id FROM %1;").arg(table)),
                     QStringLiteral("web:W:contact:1"));
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT primary_contact_id || '|' || merged_contact_id FROM contact_merge;")),
                 QStringLiteral("web:W:contact:1|ct:WHATSAPP:2"));
        QVERIFY(!db.scalar(QStringLiteral("SELECT 1 FROM pragma_foreign_key_check;")));
        for (const QString table :
             { "unified_conversation", "unified_message", "contact", "contact_identity", "contact_note", "deal",
               "company", "crm_task", "call_recording", "crm_update_proposal" }) {
            QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(DISTINCT workspace_id) FROM %1;").arg(table)),
                     QStringLiteral("W"));
        }
        QVERIFY(engineCanWrite(t));

        // A later switch moves only what is still marked 'local'.
        t.engineExec(QStringLiteral("INSERT INTO crm_task(id, workspace_id, title) VALUES('tk:2', 'local', 'x');"));
        addConversations(t, { QStringLiteral("V:1") });
        QCOMPARE(db.selectWorkspace(QStringLiteral("V"), std::nullopt), QStringLiteral("V"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(workspace_id, ',') FROM (SELECT workspace_id FROM "
                                          "crm_task ORDER BY id);")),
                 QStringLiteral("W,V"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT id FROM contact;")), QStringLiteral("web:W:contact:1"));
    }

    // Choosing the active workspace again moves rows an engine has written as 'local' since; the inbox hears of it
    // and reloads. With nothing to move, nothing is posted.
    void reselectionThatMovesRowsIsPosted()
    {
        TempDatabase t;
        addConversations(t, { QStringLiteral("W:1") });
        LocalDB& db = t.db();
        QCOMPARE(db.selectWorkspace(QStringLiteral("W"), std::nullopt), QStringLiteral("W"));
        WorkspaceChanges changes;

        QCOMPARE(db.selectWorkspace(QStringLiteral("W"), std::nullopt), QStringLiteral("W"));
        QVERIFY(changes.ids().isEmpty());
        t.engineExec(QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, account_id, "
                                    "external_id, last_ts) VALUES('wa:a:late', 'local', 'WHATSAPP', 'a', 'late', 5);"));
        QCOMPARE(db.selectWorkspace(QStringLiteral("W"), std::nullopt), QStringLiteral("W"));
        QCOMPARE(changes.ids(), QStringList { QStringLiteral("W") });
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(DISTINCT workspace_id) FROM unified_conversation;")),
                 QStringLiteral("W"));
    }

    void switchJoinsTheCallRowsOfBothWorkspaces()
    {
        // W was used before: it has its own calendar rule and auto-record state for event e1. Back in 'local', the
        // user turned the rule on and the auto-recorder handled e1 and e2 again.
        TempDatabase t;
        t.engineExec(QStringLiteral(
            "INSERT INTO call_recording_rule(id, workspace_id, enabled, created_at, updated_at) VALUES"
            "('calendar-default:1:1', 'W', 0, 1, 5), ('calendar-default', 'local', 1, 1, 9);"
            "INSERT INTO call_auto_record_state(id, workspace_id, calendar_event_id, title, status, updated_at) VALUES"
            "('w-e1', 'W', 'e1', 'Standup', 'recorded', 1), ('l-e1', 'local', 'e1', 'Standup', 'skipped', 2),"
            "('l-e2', 'local', 'e2', 'Review', 'recorded', 3);"));
        addConversations(t, { QStringLiteral("W:1") });
        LocalDB& db = t.db();

        QCOMPARE(db.selectWorkspace(QStringLiteral("W"), std::nullopt), QStringLiteral("W"));
        QVERIFY(engineCanWrite(t));
        // The rule the user changed last is the one read.
        QCOMPARE(CallRuleQueries(db).fetchCallRecordingRule().id, QStringLiteral("calendar-default"));
        QVERIFY(CallRuleQueries(db).fetchCallRecordingRule().enabled);
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(DISTINCT workspace_id) FROM call_recording_rule;")),
                 QStringLiteral("W"));
        // W keeps its own state of e1; the duplicate stays behind in 'local' instead of failing the switch.
        QCOMPARE(CallRuleQueries(db).callAutoRecordState(QStringLiteral("e1"))->id, QStringLiteral("w-e1"));
        QCOMPARE(CallRuleQueries(db).callAutoRecordState(QStringLiteral("e2"))->id, QStringLiteral("l-e2"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT workspace_id FROM call_auto_record_state WHERE id='l-e1';")),
                 QStringLiteral("local"));
    }

    void failedSwitchRollsBackEverything_data()
    {
        QTest::addColumn<QString>("trap");

        QTest::newRow("a statement fails") << "CREATE TRIGGER refuse_move BEFORE UPDATE OF workspace_id ON crm_task "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END;";
        // A table the switch does not know points at the renamed contact: the foreign key check at COMMIT fails.
        QTest::newRow("the commit fails") << "CREATE TABLE outside_ref(contact_id TEXT REFERENCES contact(id));"
                                             "INSERT INTO outside_ref VALUES('web:contact:1');";
    }

    void failedSwitchRollsBackEverything()
    {
        QFETCH(QString, trap);

        TempDatabase t;
        addLegacyRows(t);
        LocalDB& db = t.db();
        QCOMPARE(db.activeWorkspaceId(), QStringLiteral("local"));
        const QString before = selectionRow(db);
        t.engineExec(trap);
        WorkspaceChanges changes;

        const Result<QString> chosen = db.selectWorkspace(QStringLiteral("W"), std::nullopt);
        QVERIFY(!chosen.ok());
        QVERIFY2(chosen.error().startsWith(QStringLiteral("Choosing the workspace failed: ")),
                 qPrintable(chosen.error()));
        QCOMPARE(db.activeWorkspaceId(), QStringLiteral("local"));
        QCOMPARE(selectionRow(db), before);
        QCOMPARE(preference(activeKey), QStringLiteral("local"));
        QVERIFY(changes.ids().isEmpty());
        QCOMPARE(db.scalar(QStringLiteral("SELECT id || '|' || workspace_id FROM unified_conversation;")),
                 QStringLiteral("web:WHATSAPP:chat1|local"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT id FROM contact;")), QStringLiteral("web:contact:1"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT contact_id FROM call_recording;")), QStringLiteral("web:contact:1"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(DISTINCT workspace_id) FROM crm_task;")),
                 QStringLiteral("local"));
        QVERIFY(engineCanWrite(t));
        QVERIFY(db.run(QStringLiteral("BEGIN;")));
        QVERIFY(db.run(QStringLiteral("ROLLBACK;")));
    }

    void directoryChoosesTheWorkspace_data()
    {
        QTest::addColumn<QVariant>("current");
        QTest::addColumn<QVariant>("preferred");
        QTest::addColumn<bool>("firstIsDefault");
        QTest::addColumn<QString>("active");

        QTest::newRow("default row") << QVariant() << QVariant() << true << "A";
        QTest::newRow("preferred over default") << QVariant() << QVariant("B") << true << "B";
        QTest::newRow("current kept over preferred") << QVariant("B") << QVariant("A") << true << "B";
        QTest::newRow("first row without a default") << QVariant() << QVariant("X") << false << "A";
    }

    void directoryChoosesTheWorkspace()
    {
        QFETCH(QVariant, current);
        QFETCH(QVariant, preferred);
        QFETCH(bool, firstIsDefault);
        QFETCH(QString, active);

        TempDatabase t;
        setSelection(t, current);
        setPreference(activeKey, current);
        const QList<WorkspaceRow> rows = { { "A", "Alpha", "alpha", "org-1", "Org", "", firstIsDefault },
                                           { "B", "Beta", "", "org-2", "Other", "other", false } };
        const std::optional<QString> preferredId
            = preferred.isNull() ? std::nullopt : std::optional<QString>(preferred.toString());
        QCOMPARE(t.db().storeWorkspaceRows(rows, preferredId), active);
        QCOMPARE(selectionRow(t.db()).section(QLatin1Char('|'), 0, 1),
                 active + (active == QLatin1String("A") ? QStringLiteral("|org-1") : QStringLiteral("|org-2")));
        QCOMPARE(t.db().fetchWorkspaceRows(), rows);
    }

    void emptyDirectoryLeavesTheSelection()
    {
        TempDatabase t;
        setSelection(t, QStringLiteral("A"));
        setPreference(activeKey, QStringLiteral("A"));
        addConversations(t, { QStringLiteral("B:1") });
        // Stored as they stand, and the selection is only repaired.
        QCOMPARE(t.db().storeWorkspaceRows({}, QStringLiteral("A")), QStringLiteral("B"));
        QCOMPARE(t.db().consumeWorkspaceSelectionNotice(), QStringLiteral("Workspace changed \u2014 showing B"));
    }

    void failedDirectoryStoreKeepsNoRow()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON sync_workspace "
                                    "WHEN NEW.workspace_id='bad' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        const QList<WorkspaceRow> rows
            = { { "A", "Alpha", "", "org-1", "Org", "", true }, { "bad", "Bad", "", "org-1", "Org", "", false } };
        QCOMPARE(t.db().storeWorkspaceRows(rows, std::nullopt), QStringLiteral("local"));
        QVERIFY(t.db().fetchWorkspaceRows().isEmpty());
        QCOMPARE(selectionRow(t.db()).section(QLatin1Char('|'), 0, 0), QStringLiteral("local"));
        QVERIFY(engineCanWrite(t));
    }

    void directoryReadsInItsOrder()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral(
            "INSERT INTO sync_workspace(workspace_id, workspace_name, workspace_slug, org_id, org_name, org_slug, "
            "is_default, updated_at) VALUES"
            "('w1', 'zeta', NULL, 'o2', 'beta', NULL, 0, 1), ('w2', 'Alpha', 's', 'o2', 'Beta', 'b', 0, 1), "
            "('w3', 'yak', NULL, 'o2', 'beta', NULL, 1, 1), ('w4', 'x', NULL, 'o1', 'Acme', NULL, 2, 1);"));
        const QList<WorkspaceRow> rows = t.db().fetchWorkspaceRows();
        QStringList order;
        for (const WorkspaceRow& row : rows)
            order << row.workspaceId;
        QCOMPARE(order, QStringList({ "w4", "w3", "w2", "w1" }));
        // Only 1 counts as the default; NULL slugs read as empty text.
        QVERIFY(!rows.at(0).isDefault);
        QVERIFY(rows.at(1).isDefault);
        QCOMPARE(rows.at(3).workspaceSlug, QString());
        QCOMPARE(rows.at(3).orgSlug, QString());
        QCOMPARE(rows.at(2).orgSlug, QStringLiteral("b"));
    }
};

PAVONET_TEST_CLASS(TestLocalDBWorkspace)
#include "TestLocalDBWorkspace.moc"
