#include "TestRegistry.h"

#include "base/AppNotifications.h"
#include "base/Channel.h"
#include "base/OutsideText.h"
#include "base/RelTime.h"
#include "db/CRMQueries.h"
#include "db/MergeQueries.h"
#include "db/WAName.h"
#include "doubles/TempDatabase.h"
#include "inbox/inspector/CRMPaneController.h"

#include <QSettings>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

namespace TestCRMPaneControllerFile {
namespace {
// A database with the inspector's outside world: the raises of the inbox revision are counted, and the database
// clock moves one second per read so rows written one after another have distinct, ordered times.
struct Fixture
{
    TempDatabase t;
    int raises = 0;
    qint64 clock = 1'700'000'000'000;

    Fixture()
    {
        t.db().setClock([this] { return clock += 1000; });
    }

    InspectorEngine engine()
    {
        return InspectorEngine(t.db(), [this] { ++raises; });
    }

    // Contacts "id|name|live conversations"; each conversation gets one inbound message "hi from <id>".
    void contacts(const QStringList& rows)
    {
        const QString workspace = t.db().activeWorkspaceId();
        for (const QString& row : rows) {
            const QStringList parts = row.split(QLatin1Char('|'));
            const QString id = parts.at(0);
            t.engineExec(QStringLiteral("INSERT INTO contact(id, workspace_id, display_name, updated_at) "
                                        "VALUES('%1', '%2', '%3', 1);")
                             .arg(id, workspace, parts.at(1)));
            for (int n = 0; n < parts.at(2).toInt(); ++n) {
                const QString conversation = QStringLiteral("cv:%1:%2").arg(id).arg(n);
                t.engineExec(QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, contact_id, "
                                            "last_ts) VALUES('%1', '%2', 'WHATSAPP', '%3', 1);")
                                 .arg(conversation, workspace, id));
                message(conversation, QStringLiteral("hi from ") + id, 100 + n);
            }
        }
    }

    void message(const QString& conversation, const QString& body, qint64 ts, const QString& direction = "IN")
    {
        static int n = 0;
        t.engineExec(QStringLiteral("INSERT INTO unified_message(id, conversation_id, direction, body, ts) "
                                    "VALUES('m%1', '%2', '%3', '%4', %5);")
                         .arg(++n)
                         .arg(conversation, direction, body)
                         .arg(ts));
    }

    void sharedEmail(const QString& a, const QString& b)
    {
        const QString workspace = t.db().activeWorkspaceId();
        for (const QString& contact : { a, b }) {
            t.engineExec(QStringLiteral("INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, "
                                        "email) VALUES('id:%1', '%2', '%1', 'EMAIL', 'h:%1', 'same@x.org');")
                             .arg(contact, workspace));
        }
    }

    void memory(const QString& id, const QString& scope, const QString& body, int order)
    {
        t.engineExec(QStringLiteral("INSERT INTO work_memory_entries(id, scope, body, created_at) "
                                    "VALUES('%1', '%2', '%3', '2025-01-01 00:00:%4');")
                         .arg(id, scope, body)
                         .arg(order, 2, 10, QLatin1Char('0')));
    }

    QStringList conversationsOf(const QString& contactId)
    {
        return t.db().select(QStringLiteral("SELECT id FROM unified_conversation WHERE contact_id=? ORDER BY id;"),
                             { contactId }, [](const Statement& row) { return row.text(0); });
    }
};

ContactRow contactRow(const QString& id, const QString& name, const QStringList& platforms = {})
{
    ContactRow row;
    row.id = id;
    row.name = name;
    row.platforms = platforms;
    return row;
}

// The inbox's note handler: nothing for a text that is blank after removing spaces and tabs, else the note stored
// as typed and the inbox's list of the contact's notes handed back.
struct InboxNotes
{
    Fixture& f;
    QString contactId;
    QStringList received;
    CRMPaneController* pane = nullptr;

    CRMPaneController::AddNote handler()
    {
        return [this](const QString& text) -> Result<void> {
            received.append(text);
            if (WAName::trimBlanks(text).isEmpty())
                return {};
            const Result<void> added = CRMQueries(f.t.db()).addNote(contactId, text);
            if (added.ok() && pane)
                pane->setNotes(CRMQueries(f.t.db()).fetchNotes(contactId));
            return added;
        };
    }
};

// Waits for the identity read started last to arrive. Call it before anything else lets the event loop run.
[[nodiscard]] bool identityArrived(CRMPaneController& pane)
{
    QSignalSpy identity(&pane, &CRMPaneController::identityChanged);
    return identity.wait(TestWait::timeoutMs);
}

QStringList otherIds(const QList<MergeCandidateView>& candidates)
{
    QStringList ids;
    for (const MergeCandidateView& candidate : candidates)
        ids << candidate.otherId;
    return ids;
}

QStringList titles(const QList<CRMTaskRow>& tasks)
{
    QStringList list;
    for (const CRMTaskRow& task : tasks)
        list << task.title;
    return list;
}
} // namespace

class TestCRMPaneController final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QSettings settings;
        for (InspectorSection section : CRMPaneController::sections())
            settings.remove(CRMPaneController::sectionKey(section));
    }

    void mergeThenUnmergeRestores_data()
    {
        QTest::addColumn<QString>("inspected");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("otherName");
        // The pair is ordered by id: the inspected contact may be either side of it.
        QTest::newRow("inspected on the first side") << "ct:a"
                                                     << "ct:b"
                                                     << "Bob";
        QTest::newRow("inspected on the second side") << "ct:b"
                                                      << "ct:a"
                                                      << "Anna";
    }

    void mergeThenUnmergeRestores()
    {
        QFETCH(QString, inspected);
        QFETCH(QString, other);
        QFETCH(QString, otherName);
        Fixture f;
        f.contacts({ "ct:a|Anna|1", "ct:b|Bob|2", "ct:z|Zed|1" });
        f.sharedEmail("ct:a", "ct:b");
        const QStringList inspectedBefore = f.conversationsOf(inspected);
        const QStringList otherBefore = f.conversationsOf(other);

        CRMPaneController pane(f.engine(), contactRow(inspected, "x"), {}, {});
        QVERIFY(identityArrived(pane));
        QCOMPARE(pane.candidates().size(), 1);
        QCOMPARE(pane.candidates().first().otherId, other);
        QCOMPARE(pane.candidates().first().otherName, otherName);
        QVERIFY(pane.merges().isEmpty());
        QVERIFY(pane.hasIdentity());
        const QList<ContactActivityRow> activityBefore = pane.activity();

        QSignalSpy crm(&pane, &CRMPaneController::crmChanged);
        pane.merge(pane.candidates().first().candidate);
        QCOMPARE(f.raises, 1);
        QVERIFY(identityArrived(pane));
        QVERIFY(pane.candidates().isEmpty());
        QCOMPARE(pane.merges().size(), 1);
        QCOMPARE(pane.merges().first().record.mergedId, other);
        QCOMPARE(pane.merges().first().mergedName, otherName);
        QCOMPARE(f.conversationsOf(other), QStringList());
        QCOMPARE(f.conversationsOf(inspected).size(), inspectedBefore.size() + otherBefore.size());
        // Only the identity lists follow a merge; the other sections wait for their own reload.
        QCOMPARE(crm.count(), 0);
        QCOMPARE(pane.activity(), activityBefore);

        pane.unmerge(pane.merges().first().record.id);
        QCOMPARE(f.raises, 2);
        QVERIFY(identityArrived(pane));
        QVERIFY(pane.merges().isEmpty());
        QCOMPARE(pane.candidates().size(), 1);
        QCOMPARE(f.conversationsOf(inspected), inspectedBefore);
        QCOMPARE(f.conversationsOf(other), otherBefore);
    }

    void mergedContactShowsItsPrimarysIdentity()
    {
        Fixture f;
        f.contacts({ "ct:a|Anna|1", "ct:b|Bob|1", "ct:c|Cleo|1" });
        f.sharedEmail("ct:b", "ct:c");
        QVERIFY(MergeQueries(f.t.db()).mergeContacts("ct:a", "ct:b", "name").ok());
        f.memory("mem:1", "contact:ct:a", "fact of Anna", 1);
        f.memory("mem:2", "contact:ct:b", "fact of Bob", 2);

        CRMPaneController pane(f.engine(), contactRow("ct:b", "Bob"), {}, {});
        QVERIFY(identityArrived(pane));
        // ct:b stands for ct:a now: the pane lists ct:a's suggestions and merges, the merge row naming ct:b.
        QCOMPARE(pane.candidates().size(), 1);
        QCOMPARE(pane.candidates().first().otherId, QStringLiteral("ct:c"));
        QCOMPARE(pane.merges().size(), 1);
        QCOMPARE(pane.merges().first().mergedName, QStringLiteral("Bob"));
        // The remembered facts stay with the contact they were saved for.
        QCOMPARE(pane.memories(), (QList<MemoryEntry> { { "mem:2", "fact of Bob" } }));

        // A merge declined by the database (the other side has no conversations) still reloads the inbox and
        // leaves the lists as they were.
        pane.merge(MergeCandidate { "ct:a", "Anna", "ct:nobody", "Nobody", "name" });
        QCOMPARE(f.raises, 1);
        QVERIFY(identityArrived(pane));
        QCOMPARE(pane.errorText(),
                 QStringLiteral("Nothing was changed: Merging the contacts failed: the contact has "
                                "no conversations to move"));
        QCOMPARE(pane.merges().size(), 1);
        QCOMPARE(pane.candidates().size(), 1);
    }

    void pressesUnderAHeldLock_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("shown");
        // Changes to what the pane shows say that nothing changed; a new task or deal keeps its typed text.
        for (const char* action :
             { "Merging the contacts", "Undoing the merge", "Forgetting the fact", "Completing the task" })
            QTest::newRow(action) << action << QStringLiteral("Nothing was changed: ") + action;
        for (const char* action : { "Adding the task", "Adding the deal" })
            QTest::newRow(action) << action << QString::fromLatin1(action);
    }

    // Another program holds the write lock: a press waits for it only briefly (the window stands still meanwhile),
    // writes nothing and says the database is busy; the same press once the lock is free makes its change.
    void pressesUnderAHeldLock()
    {
        QFETCH(QString, action);
        QFETCH(QString, shown);
        Fixture f;
        f.t.db().setBusyTimeout(100);
        f.contacts({ "ct:a|Anna|1", "ct:b|Bob|1", "ct:c|Cleo|1" });
        f.sharedEmail("ct:a", "ct:b");
        QVERIFY(MergeQueries(f.t.db()).mergeContacts("ct:a", "ct:c", "name").ok());
        f.memory("mem:1", "contact:ct:a", "has two kids", 1);
        QVERIFY(CRMQueries(f.t.db()).insertCRMTask("ct:a", "Call back") == true);
        CRMPaneController pane(f.engine(), contactRow("ct:a", "Anna"), {}, {});
        QVERIFY(identityArrived(pane));
        QCOMPARE(pane.candidates().size(), 1);
        QCOMPARE(pane.merges().size(), 1);
        QCOMPARE(pane.tasks().size(), 1);
        const auto press = [&] {
            if (action == "Merging the contacts")
                pane.merge(pane.candidates().first().candidate);
            else if (action == "Undoing the merge")
                pane.unmerge(pane.merges().first().record.id);
            else if (action == "Forgetting the fact")
                pane.forgetMemory("mem:1");
            else if (action == "Completing the task")
                pane.completeTask(pane.tasks().first().id);
            else if (action == "Adding the task")
                pane.addTask();
            else
                pane.submitDeal("Renewal", "Won", "5k");
        };
        const QString stored = "SELECT (SELECT group_concat(id || '>' || contact_id) FROM unified_conversation) "
                               "|| (SELECT group_concat(id || ':' || (undone_at IS NULL)) FROM contact_merge) "
                               "|| (SELECT COUNT(*) FROM work_memory_entries) "
                               "|| (SELECT group_concat(title || ':' || status) FROM crm_task) "
                               "|| (SELECT COUNT(*) FROM crm_deal);";
        const std::optional<QString> before = f.t.engineScalar(stored);
        QVERIFY(before);
        pane.setTaskDraft("Send the offer");

        QVERIFY(f.t.engineExec("BEGIN IMMEDIATE;"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.Press: " + action + " failed: .*"));
        press();
        QVERIFY(f.t.engineExec("COMMIT;"));
        QCOMPARE(pane.errorText(), shown + " failed: the database is busy (another program is writing)");
        QCOMPARE(f.t.engineScalar(stored), before);
        QCOMPARE(pane.taskDraft(), QStringLiteral("Send the offer"));

        press();
        QCOMPARE(pane.errorText(), QString());
        QVERIFY(f.t.engineScalar(stored) != before);
    }

    void unmergeOfAnUndoneMergeDropsTheRow()
    {
        Fixture f;
        f.contacts({ "ct:a|Anna|1", "ct:b|Bob|1" });
        const Result<QString> mergeId = MergeQueries(f.t.db()).mergeContacts("ct:a", "ct:b", "email");
        QVERIFY(mergeId.ok());
        CRMPaneController pane(f.engine(), contactRow("ct:a", "Anna"), {}, {});
        QVERIFY(identityArrived(pane));
        QCOMPARE(pane.merges().size(), 1);
        QVERIFY(MergeQueries(f.t.db()).unmergeContacts(*mergeId).ok());
        const QStringList before = f.conversationsOf("ct:b");

        pane.unmerge(*mergeId);
        QVERIFY(identityArrived(pane));
        QVERIFY(pane.merges().isEmpty());
        QCOMPARE(f.conversationsOf("ct:b"), before);
    }

    // The suggestions are the inspected contact's own, however many pairs the rest of the address book holds:
    // here 60 pairs of other contacts share e-mails, more than a whole list of 50 holds, and the inspected
    // contact shares only a name.
    void suggestionsAreTheContactsOwnWhateverTheAddressBook()
    {
        Fixture f;
        QStringList rows { "ct:zz1|Zora Quinn|1", "ct:zz2|zora-quinn|1" };
        for (int i = 0; i < 120; ++i)
            rows << QStringLiteral("ct:p%1|Person %1|1").arg(i, 3, 10, QLatin1Char('0'));
        f.contacts(rows);
        for (int i = 0; i < 120; i += 2) {
            f.t.engineExec(QStringLiteral("INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, "
                                          "email) VALUES('id:%1', 'local', 'ct:p%1', 'EMAIL', 'h%1', 'p%2@x.org'), "
                                          "('id:%3', 'local', 'ct:p%3', 'EMAIL', 'h%3', 'p%2@x.org');")
                               .arg(i, 3, 10, QLatin1Char('0'))
                               .arg(i)
                               .arg(i + 1, 3, 10, QLatin1Char('0')));
        }

        CRMPaneController pane(f.engine(), contactRow("ct:zz1", "Zora Quinn"), {}, {});
        QVERIFY(identityArrived(pane));
        QCOMPARE(otherIds(pane.candidates()), QStringList { "ct:zz2" });
        QCOMPARE(pane.candidates().first().candidate.signal, QStringLiteral("name"));
        QCOMPARE(pane.candidates().first().otherName, QStringLiteral("zora-quinn"));
    }

    // The identity lists are read on a worker: the call returns at once, and of two reads started one after the
    // other only the newer is shown.
    void newerIdentityReadOvertakesTheOlder()
    {
        Fixture f;
        f.contacts({ "ct:a|Anna|1", "ct:b|Bob|1", "ct:c|Cleo|1", "ct:d|Dora|1" });
        f.sharedEmail("ct:a", "ct:b");
        f.t.engineExec("INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, phone) VALUES"
                       "('id:c', 'local', 'ct:c', 'SMS', 'c', '4917'), ('id:d', 'local', 'ct:d', 'SMS', 'd', '4917');");
        CRMPaneController pane(f.engine(), contactRow("ct:a", "Anna"), {}, {});
        QVERIFY(pane.candidates().isEmpty());
        QVERIFY(identityArrived(pane));
        QCOMPARE(otherIds(pane.candidates()), QStringList { "ct:b" });

        QSignalSpy identity(&pane, &CRMPaneController::identityChanged);
        pane.setContact(contactRow("ct:b", "Bob"));
        pane.setContact(contactRow("ct:c", "Cleo"));
        QCOMPARE(otherIds(pane.candidates()), QStringList { "ct:b" });
        QVERIFY(identity.wait(TestWait::timeoutMs));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(identity.count(), 1);
        QCOMPARE(otherIds(pane.candidates()), QStringList { "ct:d" });
        QCOMPARE(pane.candidates().first().candidate.signal, QStringLiteral("phone"));
    }

    void forgettingAFactDeletesItAndTellsNobody()
    {
        Fixture f;
        f.contacts({ "ct:a|Anna|1" });
        f.memory("mem:2", "contact:ct:a", "prefers mornings", 2);
        f.memory("mem:1", "contact:ct:a", "has two kids", 1);
        f.memory("mem:3", "owner", "owner fact", 3);
        CRMPaneController pane(f.engine(), contactRow("ct:a", "Anna"), {}, {});
        QCOMPARE(pane.memories(),
                 (QList<MemoryEntry> { { "mem:1", "has two kids" }, { "mem:2", "prefers mornings" } }));

        QSignalSpy identity(&pane, &CRMPaneController::identityChanged);
        QSignalSpy crm(&pane, &CRMPaneController::crmChanged);
        pane.forgetMemory("mem:1");
        QCOMPARE(pane.memories(), (QList<MemoryEntry> { { "mem:2", "prefers mornings" } }));
        QCOMPARE(f.t.engineScalar("SELECT COUNT(*) FROM work_memory_entries WHERE id='mem:1';"), QStringLiteral("0"));
        QCOMPARE(f.t.engineScalar("SELECT COUNT(*) FROM work_memory_entries;"), QStringLiteral("2"));
        QCOMPARE(f.raises, 0);
        QCOMPARE(identity.count() + crm.count(), 0);

        // Without the table (another process owns it) the list is empty and forgetting changes nothing.
        f.t.engineExec("DROP TABLE work_memory_entries;");
        pane.reloadMemories();
        QVERIFY(pane.memories().isEmpty());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no such table: work_memory_entries"));
        pane.forgetMemory("mem:2");
        QVERIFY(pane.memories().isEmpty());
        QCOMPARE(pane.errorText(),
                 QStringLiteral("Nothing was changed: Forgetting the fact failed: no such table: work_memory_entries"));
    }

    // A failed write or read becomes the error text; it stays through reloads until dismissed or until a later
    // action succeeds, and a refused blank input is no error.
    void failuresShowAsErrorTextUntilDismissed()
    {
        Fixture f;
        f.contacts({ "ct:a|Anna|1" });
        CRMPaneController pane(f.engine(), contactRow("ct:a", "Anna"), {}, {});
        QCOMPARE(pane.errorText(), QString());
        QSignalSpy errors(&pane, &CRMPaneController::errorTextChanged);

        f.t.engineExec("CREATE TRIGGER refuse_task BEFORE INSERT ON crm_task BEGIN SELECT RAISE(ABORT, 'refused'); "
                       "END;");
        pane.setTaskDraft("Call back");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*refused.*"));
        QVERIFY(!pane.addTask());
        QCOMPARE(pane.errorText(), QStringLiteral("Adding the task failed: refused"));
        QCOMPARE(pane.taskDraft(), QStringLiteral("Call back"));
        QCOMPARE(errors.count(), 1);
        pane.reloadCRM();
        QCOMPARE(pane.errorText(), QStringLiteral("Adding the task failed: refused"));

        pane.dismissError();
        QCOMPARE(pane.errorText(), QString());
        QCOMPARE(errors.count(), 2);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*refused.*"));
        QVERIFY(!pane.addTask());
        f.t.engineExec("DROP TRIGGER refuse_task;");
        pane.setTaskDraft("  ");
        QVERIFY(!pane.addTask());
        QCOMPARE(pane.errorText(), QString());

        f.t.engineExec("DROP TABLE crm_task;");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.read failed: no such table: crm_task .*"));
        pane.reloadCRM();
        QVERIFY(pane.tasks().isEmpty());
        QCOMPARE(pane.errorText(), QStringLiteral("Loading the contact's details failed: no such table: crm_task"));
    }

    void addingADealReloadsAndRaises()
    {
        Fixture f;
        f.contacts({ "ct:a|Anna|1" });
        CRMPaneController pane(f.engine(), contactRow("ct:a", "Anna"), {}, {});
        QVERIFY(CRMQueries(f.t.db()).insertCRMDeal("ct:a", "Older", "", "") == true);
        QVERIFY(pane.deals().isEmpty());

        QVERIFY(pane.submitDeal("  Renewal  ", "Won", " 5k EUR "));
        QCOMPARE(f.raises, 1);
        QCOMPARE(pane.deals().size(), 2);
        QCOMPARE(pane.deals().first().name, QStringLiteral("Renewal"));
        QCOMPARE(pane.deals().first().stage, QStringLiteral("Won"));
        QCOMPARE(pane.deals().first().value, QStringLiteral("5k EUR"));
        // Stored without a company, so the details gain none.
        QVERIFY(pane.contactInfo().companies.isEmpty());

        QSignalSpy crm(&pane, &CRMPaneController::crmChanged);
        QVERIFY(!pane.submitDeal(" \n ", "New", "1"));
        QCOMPARE(f.raises, 1);
        QCOMPARE(crm.count(), 0);
        QCOMPARE(pane.deals().size(), 2);
    }

    void completingATaskBringsTheNextOneIn()
    {
        Fixture f;
        f.contacts({ "ct:a|Anna|1" });
        for (int n = 1; n <= 13; ++n)
            QVERIFY(CRMQueries(f.t.db()).insertCRMTask("ct:a", QStringLiteral("task %1").arg(n)) == true);
        CRMPaneController pane(f.engine(), contactRow("ct:a", "Anna"), {}, {});
        QCOMPARE(pane.tasks().size(), 12);
        QCOMPARE(pane.tasks().first().title, QStringLiteral("task 13"));
        QVERIFY(!titles(pane.tasks()).contains("task 1"));

        QVERIFY(pane.completeTask(pane.tasks().first().id));
        QCOMPARE(f.raises, 1);
        QCOMPARE(pane.tasks().size(), 12);
        QVERIFY(!titles(pane.tasks()).contains("task 13"));
        QVERIFY(titles(pane.tasks()).contains("task 1"));

        QVERIFY(!pane.completeTask("tk:none"));
        QCOMPARE(f.raises, 1);
    }

    void addingATaskClearsTheInputOnlyWhenStored()
    {
        Fixture f;
        f.contacts({ "ct:a|Anna|1" });
        CRMPaneController pane(f.engine(), contactRow("ct:a", "Anna"), {}, {});

        pane.setTaskDraft("   ");
        QVERIFY(!pane.addTask());
        QCOMPARE(pane.taskDraft(), QStringLiteral("   "));
        QVERIFY(pane.tasks().isEmpty());

        pane.setTaskDraft(" Send the offer ");
        QVERIFY(pane.addTask());
        QCOMPARE(pane.taskDraft(), QString());
        QCOMPARE(titles(pane.tasks()), QStringList { "Send the offer" });
        QCOMPARE(pane.tasks().first().status, QStringLiteral("To do"));
        QCOMPARE(f.raises, 0);
    }

    void notesGoThroughTheInboxAndKeepOnlyAnUnsavedInput()
    {
        Fixture f;
        f.contacts({ "ct:a|Anna|0" });
        InboxNotes inbox { f, "ct:a", {} };
        CRMPaneController pane(f.engine(), contactRow("ct:a", "Anna"), {}, inbox.handler());
        inbox.pane = &pane;

        pane.setDraft(" \t ");
        pane.addNote();
        QCOMPARE(inbox.received, QStringList { " \t " });
        QCOMPARE(pane.draft(), QString());
        QVERIFY(pane.notes().isEmpty());

        pane.setDraft("Met at the fair\n");
        pane.addNote();
        QCOMPARE(pane.draft(), QString());
        QCOMPARE(pane.notes().size(), 1);
        QCOMPARE(pane.notes().first().body, QStringLiteral("Met at the fair\n"));
        // The reload after the note shows it in the activity.
        QCOMPARE(pane.activity().size(), 1);
        QCOMPARE(pane.activity().first().title, QStringLiteral("Note added"));
        QCOMPARE(f.raises, 0);

        // A note the database refuses stays in the field, with the reason shown.
        f.t.engineExec(
            "CREATE TRIGGER refuse_note BEFORE INSERT ON contact_note BEGIN SELECT RAISE(ABORT, 'full'); END;");
        pane.setDraft("Second meeting");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*full.*"));
        pane.addNote();
        QCOMPARE(pane.draft(), QStringLiteral("Second meeting"));
        QCOMPARE(pane.errorText(), QStringLiteral("Saving the note failed: full"));
        QCOMPARE(pane.notes().size(), 1);
    }

    void activityIsNewestFirstAndBounded()
    {
        Fixture f;
        f.contacts({ "ct:a|Anna|1" });
        for (int n = 0; n < 16; ++n)
            f.message("cv:ct:a:0", QStringLiteral("msg %1").arg(n), 1000 + n * 10, n % 2 ? "OUT" : "IN");
        f.t.engineExec("INSERT INTO contact_note(id, contact_id, body, ts) VALUES('n1', 'ct:a', 'a note', 1075);");
        CRMPaneController pane(f.engine(), contactRow("ct:a", "Anna"), {}, {});

        QCOMPARE(pane.activity().size(), 15);
        for (int i = 1; i < pane.activity().size(); ++i)
            QVERIFY(pane.activity().at(i - 1).ts >= pane.activity().at(i).ts);
        QCOMPARE(pane.activity().first().detail, QStringLiteral("msg 15"));
        QCOMPARE(pane.activity().first().title, QStringLiteral("WHATSAPP outbound"));
        QCOMPARE(pane.activity().at(8).kind, QStringLiteral("Note"));
    }

    void anotherContactReloadsButKeepsTypedTexts()
    {
        Fixture f;
        f.contacts({ "ct:a|Anna|1", "ct:b|Bob|1" });
        QVERIFY(CRMQueries(f.t.db()).insertCRMDeal("ct:b", "deal of Bob", "", "") == true);
        f.memory("mem:1", "contact:ct:b", "fact of Bob", 1);
        CRMPaneController pane(f.engine(), contactRow("ct:a", "Anna"), {}, {});
        pane.setDraft("note text");
        pane.setTaskDraft("task text");

        QSignalSpy contact(&pane, &CRMPaneController::contactChanged);
        QSignalSpy crm(&pane, &CRMPaneController::crmChanged);
        // The same contact with a new name only redraws.
        pane.setContact(contactRow("ct:a", "Anna B."));
        QCOMPARE(contact.count(), 1);
        QCOMPARE(crm.count(), 0);

        pane.setContact(contactRow("ct:b", "Bob"));
        QCOMPARE(crm.count(), 1);
        QCOMPARE(pane.deals().size(), 1);
        QCOMPARE(pane.memories().size(), 1);
        QCOMPARE(pane.activity().first().detail, QStringLiteral("hi from ct:b"));
        QCOMPARE(pane.draft(), QStringLiteral("note text"));
        QCOMPARE(pane.taskDraft(), QStringLiteral("task text"));
        QCOMPARE(f.raises, 0);
    }

    void storeTickRedrawsOnlyWhatTheHeaderShows_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("redraws");
        QTest::newRow("newest message") << "snippet" << false;
        QTest::newRow("time") << "lastTs" << false;
        QTest::newRow("unread") << "unread" << false;
        QTest::newRow("muted") << "isMuted" << false;
        QTest::newRow("name") << "name" << true;
        QTest::newRow("picture") << "avatarPath" << true;
        QTest::newRow("channels") << "platforms" << true;
    }

    void storeTickRedrawsOnlyWhatTheHeaderShows()
    {
        QFETCH(QString, field);
        QFETCH(bool, redraws);
        Fixture f;
        f.contacts({ "ct:a|Anna|1" });
        ContactRow row = contactRow("ct:a", "Anna", { "WHATSAPP" });
        CRMPaneController pane(f.engine(), row, {}, {});
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();

        QSignalSpy contact(&pane, &CRMPaneController::contactChanged);
        QSignalSpy identity(&pane, &CRMPaneController::identityChanged);
        QSignalSpy memories(&pane, &CRMPaneController::memoriesChanged);
        QSignalSpy crm(&pane, &CRMPaneController::crmChanged);
        // The same row again, then with the one field changed, as the inbox's reloads hand it over.
        pane.setContact(row);
        if (field == "snippet")
            row.snippet = QString(2'000'000, QLatin1Char('x'));
        else if (field == "lastTs")
            row.lastTs += 60'000;
        else if (field == "unread")
            row.unread = 4;
        else if (field == "isMuted")
            row.isMuted = true;
        else if (field == "name")
            row.name = "Anna B.";
        else if (field == "avatarPath")
            row.avatarPath = "/pictures/anna.png";
        else
            row.platforms << "TELEGRAM";
        pane.setContact(row);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();

        QCOMPARE(contact.count(), redraws ? 1 : 0);
        QCOMPARE(identity.count() + memories.count() + crm.count(), 0);
        // The newest row is kept for what starts from it later.
        QCOMPARE(pane.contact(), row);
    }

    void openStatesArePreferences_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("Identity") << "Identity"
                                  << "qorv.inbox.inspector.identity.open";
        QTest::newRow("Jex remembers") << "Jex remembers"
                                       << "qorv.inbox.inspector.memory.open";
        QTest::newRow("General info") << "General info"
                                      << "qorv.inbox.inspector.info.open";
        QTest::newRow("Deals") << "Deals"
                               << "qorv.inbox.inspector.deals.open";
        QTest::newRow("Notes") << "Notes"
                               << "qorv.inbox.inspector.notes.open";
        QTest::newRow("Activity") << "Activity"
                                  << "qorv.inbox.inspector.activity.open";
        QTest::newRow("Tasks") << "Tasks"
                               << "qorv.inbox.inspector.tasks.open";
        QTest::newRow("Actions") << "Actions"
                                 << "qorv.inbox.inspector.actions.open";
    }

    void openStatesArePreferences()
    {
        QFETCH(QString, title);
        QFETCH(QString, key);
        const std::optional<InspectorSection> section = CRMPaneController::sectionForTitle(title);
        QVERIFY(section);
        QCOMPARE(CRMPaneController::sectionTitle(*section), title);
        QCOMPARE(CRMPaneController::sectionKey(*section), key);
        QVERIFY(CRMPaneController::isSectionOpen(*section));

        Fixture f;
        {
            CRMPaneController pane(f.engine(), contactRow("ct:a", "Anna"), {}, {});
            QSignalSpy changed(&pane, &CRMPaneController::sectionOpenChanged);
            pane.setSectionOpen(*section, false);
            QCOMPARE(changed.count(), 1);
        }
        QSettings().sync();
        QCOMPARE(QSettings().value(key).toBool(), false);
        // Another contact, a new pane, a restart: still collapsed.
        CRMPaneController later(f.engine(), contactRow("ct:b", "Bob"), {}, {});
        QVERIFY(!later.isSectionOpen(*section));
    }

    void messageOnlyFocusesTheComposer()
    {
        Fixture f;
        f.contacts({ "ct:a|Anna|1" });
        CRMPaneController pane(f.engine(), contactRow("ct:a", "Anna"), {}, {});
        const auto queued = f.t.engineScalar("SELECT COUNT(*) FROM crm_mutation_queue;");
        QSignalSpy posted(AppNotifications::instance(), &AppNotifications::posted);

        pane.message();
        QCOMPARE(posted.count(), 1);
        QCOMPARE(posted.first().at(0).toString(), QStringLiteral("qorv.focusComposer"));
        QVERIFY(!posted.first().at(1).isValid());
        QCOMPARE(f.t.engineScalar("SELECT COUNT(*) FROM crm_mutation_queue;"), queued);
        QCOMPARE(f.raises, 0);
    }

    void headerTexts_data()
    {
        QTest::addColumn<QStringList>("platforms");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("badge"); // empty: no badge
        QTest::newRow("no channel") << QStringList() << "No title"
                                    << "";
        QTest::newRow("one channel") << QStringList { "WHATSAPP" } << "via WhatsApp"
                                     << "";
        QTest::newRow("three channels, as given") << QStringList { "email", "WHATSAPP", "email" } << "via Email"
                                                  << "Same person \u00B7 3 channels";
    }

    void headerTexts()
    {
        QFETCH(QStringList, platforms);
        QFETCH(QString, subtitle);
        QFETCH(QString, badge);
        QCOMPARE(CRMPaneController::headerSubtitle(platforms, &channelDisplayName), subtitle);
        QCOMPARE(CRMPaneController::channelBadgeText(platforms).value_or(QString()), badge);
    }

    void rowTexts()
    {
        ContactInfoRow info;
        QCOMPARE(CRMPaneController::infoPairs(info, &channelDisplayName), QList<InfoPair>());
        info.phones = { "+49 170" };
        QCOMPARE(CRMPaneController::infoPairs(info, &channelDisplayName), (QList<InfoPair> { { "Phone", "+49 170" } }));
        info.emails = { "a@x.org", "b@x.org" };
        info.platforms = { "WHATSAPP", "SMS" };
        info.handles = { "h1", "h2", "h3", "h4", "h5" };
        info.companies = { "Acme" };
        QCOMPARE(CRMPaneController::infoPairs(info, &channelDisplayName),
                 (QList<InfoPair> { { "Email", "a@x.org, b@x.org" },
                                    { "Phone", "+49 170" },
                                    { "Channel", "WhatsApp, SMS" },
                                    { "Handle", "h1, h2, h3" },
                                    { "Company", "Acme" } }));

        QCOMPARE(CRMPaneController::taskMeta(CRMTaskRow { "t", "x", "Friday", "High", "To do", 0 }),
                 QStringLiteral("High \u00B7 Friday"));
        QCOMPARE(CRMPaneController::taskMeta(CRMTaskRow { "t", "x", "Friday", "", "To do", 0 }),
                 QStringLiteral("Friday"));
        QCOMPARE(CRMPaneController::taskMeta(CRMTaskRow { "t", "x", "", "", "To do", 0 }), QString());

        QCOMPARE(CRMPaneController::dealMeta(CRMDealRow { "d", "x", "", "", "", 0 }), QStringList { QString() });
        QCOMPARE(CRMPaneController::dealMeta(CRMDealRow { "d", "x", "Won", "5k", "", 0 }).mid(0, 2),
                 (QStringList { "Won", "5k" }));

        QCOMPARE(CRMPaneController::activityIcon("Call"), QStringLiteral("phone.fill"));
        QCOMPARE(CRMPaneController::activityIcon("Note"), QStringLiteral("note.text"));
        QCOMPARE(CRMPaneController::activityIcon("call"), QStringLiteral("bubble.left.fill"));
        const qint64 ts = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(CRMPaneController::activityDetail(ContactActivityRow { "a", "Call", "t", "", ts }), relTime(ts));
        QCOMPARE(CRMPaneController::activityDetail(ContactActivityRow { "a", "Call", "t", "done", ts }),
                 QStringLiteral("done"));
        // A label of two lines lays out what it holds: a message of megabytes is cut to its start.
        const QString huge(2 * 1024 * 1024, QLatin1Char('w'));
        QCOMPARE(CRMPaneController::activityDetail(ContactActivityRow { "a", "Message", "t", huge, ts }),
                 huge.left(OutsideText::shownUnits) + QChar(0x2026));

        QCOMPARE(CRMPaneController::signalReason("name"), QStringLiteral("similar name (weak)"));
        QCOMPARE(CRMPaneController::signalIcon("name"), QStringLiteral("questionmark.circle"));
        QVERIFY(CRMPaneController::isWeakSignal("name"));
        QCOMPARE(CRMPaneController::signalReason("phone"), QStringLiteral("matching phone"));
        QCOMPARE(CRMPaneController::signalIcon("phone"), QStringLiteral("link.circle.fill"));
        QVERIFY(!CRMPaneController::isWeakSignal("email"));
    }
};

PAVONET_TEST_CLASS(TestCRMPaneController)
} // namespace TestCRMPaneControllerFile
#include "TestCRMPaneController.moc"
