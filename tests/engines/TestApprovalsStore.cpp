#include "db/ContactQueries.h"
#include "db/DraftQueries.h"
#include "engines/ApprovalsStore.h"

#include "EngineFixture.h"
#include "TestRegistry.h"
#include "base/AppNotifications.h"
#include "calendar/CallRecorder.h"
#include "db/DraftRows.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

// A store over a real draft dispatcher and engine manager, whose WhatsApp account "acct" runs the fake engine, a call
// recorder on the manager's connection, and the fixture's notifier in front of a fake desktop.
struct ApprovalsFixture
{
    EngineFixture f;
    Account account = EngineFixture::account(u"acct"_s);
    CallRecorder calls;
    ApprovalsStore store { f.database.db(), &f.notifier, f.scheduler };

    ApprovalsFixture() { calls.setDb(&f.database.db()); }

    void startEngine() { f.manager.start(account); }

    // A pending draft for the account's chat; its id.
    QString queueDraft(const QString& text = u"reply"_s)
    {
        LocalDB& db = f.database.db();
        const QString conversation
            = ContactQueries(db).ensureConversation(u"WHATSAPP"_s, account.slug, u"chat-1"_s, u"Ada"_s).value();
        const QSet<QString> before = draftIds();
        if (!DraftQueries(db).queueDraft(conversation, text, u"test"_s).ok())
            return {};
        const QSet<QString> added = draftIds() - before;
        return added.size() == 1 ? *added.cbegin() : QString();
    }

    QSet<QString> draftIds()
    {
        QSet<QString> ids;
        for (const PendingDraft& draft : DraftQueries(f.database.db()).fetchDrafts({ u"pending"_s, u"failed"_s }, 100))
            ids.insert(draft.id);
        return ids;
    }

    QString status(const QString& id)
    {
        return f.database.engineScalar(u"SELECT status FROM outbound_draft WHERE id='%1'"_s.arg(id))
            .value_or(u"no row"_s);
    }

    int sends(const QString& id) const
    {
        const QList<QJsonObject> commands = f.fake.commands();
        return int(std::count_if(commands.cbegin(), commands.cend(), [&](const QJsonObject& command) {
            return command.value("cmd"_L1) == "send"_L1 && command.value("draftId"_L1) == id;
        }));
    }

    // Approval notifications posted to the desktop, as "kind:id" (failure notices as "approval_error").
    QStringList approvals() const
    {
        QStringList posted;
        for (const SystemNotifier::Request& request : f.desktop.posted()) {
            const QString kind = request.userInfo.value(u"approvalKind"_s).toString();
            if (kind == u"approval_error"_s)
                posted << kind;
            else if (!kind.isEmpty())
                posted << kind + u':' + request.userInfo.value(u"approvalId"_s).toString();
        }
        return posted;
    }

    const SystemNotifier::Request* lastPosted() const
    {
        return f.desktop.posted().isEmpty() ? nullptr : &f.desktop.posted().constLast();
    }

    // What a click on an approval notification posts; the store handles it on the next turn, done here.
    void click(const QString& kind, const QString& id, const QString& action)
    {
        AppNotifications::post(NotificationName::approvalAction,
                               QVariantMap { { u"kind"_s, kind }, { u"id"_s, id }, { u"action"_s, action } });
        QCoreApplication::sendPostedEvents(&store, QEvent::MetaCall);
    }

    void insertDecision(const QString& id, const QString& proposal, const QString& rationale)
    {
        f.database.engineExec(u"INSERT INTO work_decision(id, module, title, status, proposal, rationale, risk, "
                              "updated_at) VALUES('%1', 'ops', 'Pay invoice', 'proposed', '%2', '%3', 'money', "
                              "'2025-01-01T00:00:00Z');"_s.arg(id, proposal, rationale));
    }

    void insertProposal(const QString& id, const QString& payload)
    {
        f.database.engineExec(u"INSERT INTO crm_update_proposal(id, workspace_id, kind, title, payload_json, status, "
                              "created_at, updated_at) VALUES('%1', '%2', 'task', 'Create follow-up task', '%3', "
                              "'pending', 1, 1);"_s.arg(id, f.database.db().activeWorkspaceId(), payload));
    }
};
} // namespace

class TestApprovalsStore final : public QObject
{
    Q_OBJECT

private slots:
    void announcesOnlyWhatArrivesAfterStartOnce()
    {
        ApprovalsFixture a;
        const QString early1 = a.queueDraft(u"one"_s);
        const QString early2 = a.queueDraft(u"two"_s);
        a.store.attach(&a.f.dispatcher, &a.calls);
        QVERIFY(!early1.isEmpty() && !early2.isEmpty());
        QCOMPARE(a.approvals(), QStringList());

        const QString late = a.queueDraft(u"three"_s);
        a.store.refresh();
        a.store.refresh();
        QCOMPARE(a.approvals(), QStringList { u"draft:"_s + late });
        const SystemNotifier::Request* posted = a.lastPosted();
        QCOMPARE(posted->identifier, u"approval-draft-"_s + late);
        QCOMPARE(posted->title, u"Ada"_s);
        QCOMPARE(posted->subtitle, u"Outbound message — Approve sends it"_s);
        QCOMPARE(posted->body, u"three"_s);

        // The same draft failing keeps its key: not announced again. Neither is an early one that fails.
        QVERIFY(DraftQueries(a.f.database.db()).markDraftFailed(late, u"boom"_s) == true);
        QVERIFY(DraftQueries(a.f.database.db()).markDraftFailed(early1, u"boom"_s) == true);
        a.store.refresh();
        QCOMPARE(a.approvals().size(), 1);

        // A draft first seen failed is announced as such.
        const QString failedFirst = a.queueDraft(u"four"_s);
        QVERIFY(DraftQueries(a.f.database.db()).markDraftFailed(failedFirst, u"boom"_s) == true);
        a.store.refresh();
        QCOMPARE(a.approvals().constLast(), u"draft_failed:"_s + failedFirst);
        QCOMPARE(a.lastPosted()->subtitle, u"Outbound message failed — Approve retries"_s);
    }

    void eachKindIsAnnouncedWithItsTitleAndBody_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("draft without title") << "draft"
                                             << "draft"
                                             << "491511@s.whatsapp.net"
                                             << "hello";
        QTest::newRow("proposal") << "proposal"
                                  << "proposal"
                                  << "Create follow-up task"
                                  << "Call Ada back";
        QTest::newRow("proposal without preview") << "bare proposal"
                                                  << "proposal"
                                                  << "Create follow-up task"
                                                  << "task";
        QTest::newRow("decision") << "decision"
                                  << "decision"
                                  << "Pay invoice"
                                  << "Pay 40 EUR";
        QTest::newRow("decision without proposal") << "bare decision"
                                                   << "decision"
                                                   << "Pay invoice"
                                                   << "Due today";
    }
    void eachKindIsAnnouncedWithItsTitleAndBody()
    {
        QFETCH(QString, item);
        ApprovalsFixture a;
        a.store.attach(&a.f.dispatcher, &a.calls);

        if (item == u"draft"_s) {
            a.f.database.engineExec(
                u"INSERT INTO outbound_draft(id, workspace_id, conversation_id, channel, account_id, external_id, "
                "title, body, status, source, created_at, updated_at) VALUES('od:1', '%1', 'wa:acct:c', 'WHATSAPP', "
                "'acct', '491511@s.whatsapp.net', '', 'hello', 'pending', 'test', 1, 1);"_s.arg(
                    a.f.database.db().activeWorkspaceId()));
        } else if (item == u"proposal"_s) {
            a.insertProposal(u"p1"_s, uR"({"title":"Call Ada back"})"_s);
        } else if (item == u"bare proposal"_s) {
            a.insertProposal(u"p1"_s, u"[]"_s);
        } else if (item == u"decision"_s) {
            a.insertDecision(u"d1"_s, u"Pay 40 EUR"_s, u"Due today"_s);
        } else {
            a.insertDecision(u"d1"_s, QString(), u"Due today"_s);
        }
        a.store.refresh();

        QCOMPARE(a.approvals().size(), 1);
        QTEST(a.lastPosted()->userInfo.value(u"approvalKind"_s).toString(), "kind");
        QTEST(a.lastPosted()->title, "title");
        QTEST(a.lastPosted()->body, "body");
    }

    void approveFromANotificationDeliversAtOnceAndAStaleClickChangesNothing()
    {
        ApprovalsFixture a;
        a.startEngine();
        a.store.attach(&a.f.dispatcher, &a.calls);
        const QString id = a.queueDraft();
        a.store.refresh();

        // The user's click on the desktop's Approve button, with no undo window.
        QVERIFY(a.f.desktop.respond(u"approval-draft-"_s + id, Notifier::approveAction));
        QTRY_COMPARE(a.status(id), u"sent"_s);
        QCOMPARE(a.sends(id), 1);

        // The same notification clicked again, or its Reject: the sent draft stays sent and nothing is said.
        const int posted = int(a.f.desktop.posted().size());
        QVERIFY(a.f.desktop.respond(u"approval-draft-"_s + id, Notifier::approveAction));
        QCoreApplication::sendPostedEvents(&a.store, QEvent::MetaCall);
        QVERIFY(a.f.desktop.respond(u"approval-draft-"_s + id, Notifier::rejectAction));
        QCoreApplication::sendPostedEvents(&a.store, QEvent::MetaCall);
        QCOMPARE(a.status(id), u"sent"_s);
        QCOMPARE(a.f.desktop.posted().size(), posted);

        // A later draft's send shows the pipe has been read past any second send of the first.
        const QString next = a.queueDraft();
        a.click(u"draft"_s, next, u"approve"_s);
        QTRY_COMPARE(a.sends(next), 1);
        QCOMPARE(a.sends(id), 1);
    }

    void staleClickOnARejectedDraftDoesNotReviveIt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("action");
        QTest::newRow("approve") << "draft"
                                 << "approve";
        QTest::newRow("approve as failed draft") << "draft_failed"
                                                 << "approve";
        QTest::newRow("reject again") << "draft"
                                      << "reject";
    }
    void staleClickOnARejectedDraftDoesNotReviveIt()
    {
        QFETCH(QString, kind);
        QFETCH(QString, action);
        ApprovalsFixture a;
        a.startEngine();
        a.store.attach(&a.f.dispatcher, &a.calls);
        const QString id = a.queueDraft();
        a.click(u"draft"_s, id, u"reject"_s);
        QCOMPARE(a.status(id), u"rejected"_s);

        a.click(kind, id, action);
        QCOMPARE(a.status(id), u"rejected"_s);
        QCOMPARE(a.approvals(), QStringList());
    }

    void trayApprovalWaitsOutItsWindowAndDeliversOnce()
    {
        ApprovalsFixture a;
        a.startEngine();
        a.store.attach(&a.f.dispatcher, &a.calls);
        const QString id = a.queueDraft();
        QSignalSpy armed(&a.store, &ApprovalsStore::armedDraftsChanged);

        a.store.approveDraft(id, ApprovalsStore::trayUndoWindowMs);
        a.store.approveDraft(id, ApprovalsStore::trayUndoWindowMs);
        QCOMPARE(a.store.armedDrafts(), QSet<QString> { id });
        QCOMPARE(armed.size(), 1);

        a.f.scheduler.advance(ApprovalsStore::trayUndoWindowMs - 1);
        QCOMPARE(a.status(id), u"pending"_s);
        a.f.scheduler.advance(1);
        QVERIFY(a.store.armedDrafts().isEmpty());
        QTRY_COMPARE(a.status(id), u"sent"_s);

        a.f.scheduler.advance(ApprovalsStore::trayUndoWindowMs);
        const QString next = a.queueDraft();
        a.click(u"draft"_s, next, u"approve"_s);
        QTRY_COMPARE(a.sends(next), 1);
        QCOMPARE(a.sends(id), 1);
    }

    void windowThatEndsAfterTheDraftLeftPendingChangesNothing_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("status");
        QTest::newRow("undo") << "undo"
                              << "pending";
        QTest::newRow("rejected in the tray") << "reject"
                                              << "rejected";
        QTest::newRow("rejected from the notification") << "notification reject"
                                                        << "rejected";
        QTest::newRow("discarded elsewhere") << "discard"
                                             << "rejected";
        QTest::newRow("approved from the notification, then failed") << "notification approve"
                                                                     << "failed";
    }
    void windowThatEndsAfterTheDraftLeftPendingChangesNothing()
    {
        QFETCH(QString, meanwhile);
        ApprovalsFixture a;
        a.f.fake.setScenario(u"ack failed"_s);
        a.startEngine();
        a.store.attach(&a.f.dispatcher, &a.calls);
        const QString id = a.queueDraft();
        a.store.approveDraft(id, ApprovalsStore::trayUndoWindowMs);

        if (meanwhile == u"undo"_s) {
            a.store.cancelApproval(id);
        } else if (meanwhile == u"reject"_s) {
            a.store.rejectDraft(id);
        } else if (meanwhile == u"notification reject"_s) {
            a.click(u"draft"_s, id, u"reject"_s);
        } else if (meanwhile == u"discard"_s) {
            QVERIFY(DraftQueries(a.f.database.db()).markDraft(id, u"rejected"_s) == true);
        } else {
            a.click(u"draft"_s, id, u"approve"_s);
            QTRY_COMPARE(a.status(id), u"failed"_s);
        }
        a.f.scheduler.advance(ApprovalsStore::trayUndoWindowMs);

        // Delivery marks a draft "sending" before it writes, so a window that approved it would show at once.
        QTEST(a.status(id), "status");
        QVERIFY(a.store.armedDrafts().isEmpty());
        QCOMPARE(a.sends(id), meanwhile == u"notification approve"_s ? 1 : 0);
    }

    void undoThenApproveAgainGetsAWholeNewWindow()
    {
        ApprovalsFixture a;
        a.store.attach(&a.f.dispatcher, &a.calls);
        const QString id = a.queueDraft();

        a.store.approveDraft(id, ApprovalsStore::trayUndoWindowMs);
        a.f.scheduler.advance(1000);
        a.store.cancelApproval(id);
        a.f.scheduler.advance(1000);
        a.store.approveDraft(id, ApprovalsStore::trayUndoWindowMs);

        a.f.scheduler.advance(3000);
        QCOMPARE(a.status(id), u"pending"_s);
        QCOMPARE(a.store.armedDrafts(), QSet<QString> { id });
        a.f.scheduler.advance(2000);
        // No engine of the account was started in this run: the approval waits for one.
        QCOMPARE(a.status(id), u"approved"_s);
    }

    void withTheDraftDispatcherGoneAnActionPostsOneFailureNotice()
    {
        ApprovalsFixture a;
        auto dispatcher = std::make_unique<DraftDispatcher>(a.f.database.db(), a.f.manager);
        // Attached twice: the second attach replaces the observer, so each click is handled once.
        a.store.attach(dispatcher.get(), &a.calls);
        a.store.attach(dispatcher.get(), &a.calls);
        const QString id = a.queueDraft();
        dispatcher.reset();

        a.click(u"draft"_s, id, u"approve"_s);
        QCOMPARE(a.approvals(), QStringList { u"approval_error"_s });
        QCOMPARE(a.lastPosted()->title, u"Couldn't approve"_s);
        QCOMPARE(a.lastPosted()->body, u"Couldn't approve — engine not ready, try again"_s);
        QCOMPARE(a.lastPosted()->subtitle, u"Approval needed"_s);

        a.store.rejectDraft(id);
        QCOMPARE(a.lastPosted()->body, u"Couldn't reject — engine not ready, try again"_s);
        // Each notice is a notification of its own.
        QCOMPARE(a.f.desktop.posted().size(), 2);
        QVERIFY(a.f.desktop.posted().at(0).identifier != a.f.desktop.posted().at(1).identifier);
        QCOMPARE(a.status(id), u"pending"_s);
    }

    void malformedActionsAndOtherKindsAreIgnored_data()
    {
        QTest::addColumn<QVariant>("payload");
        const auto map = [](const QVariant& action) {
            return QVariant(QVariantMap { { u"kind"_s, u"draft"_s }, { u"id"_s, u"ID"_s }, { u"action"_s, action } });
        };
        QTest::newRow("open") << map(u"open"_s);
        QTest::newRow("action not text") << map(1);
        QTest::newRow("action missing") << QVariant(QVariantMap { { u"kind"_s, u"draft"_s }, { u"id"_s, u"ID"_s } });
        QTest::newRow("not a map") << QVariant(u"draft"_s);
        QTest::newRow("failure notice") << QVariant(
            QVariantMap { { u"kind"_s, u"approval_error"_s }, { u"id"_s, u"ID"_s }, { u"action"_s, u"approve"_s } });
        QTest::newRow("kind in other case")
            << QVariant(QVariantMap { { u"kind"_s, u"Draft"_s }, { u"id"_s, u"ID"_s }, { u"action"_s, u"approve"_s } });
    }
    void malformedActionsAndOtherKindsAreIgnored()
    {
        QFETCH(QVariant, payload);
        ApprovalsFixture a;
        a.store.attach(&a.f.dispatcher, &a.calls);
        const QString id = a.queueDraft();
        QVariant object = payload;
        if (object.typeId() == QMetaType::QVariantMap) {
            QVariantMap map = object.toMap();
            map.insert(u"id"_s, id);
            object = map;
        }
        AppNotifications::post(NotificationName::approvalAction, object);
        QCoreApplication::sendPostedEvents(&a.store, QEvent::MetaCall);
        QCOMPARE(a.status(id), u"pending"_s);
    }

    void decisionsAreDecidedByRemyAndALaterClickOverturnsNothing()
    {
        ApprovalsFixture a;
        a.insertDecision(u"d1"_s, u"Pay"_s, u"Due"_s);
        a.store.attach(&a.f.dispatcher, &a.calls);
        QCOMPARE(a.store.decisions().size(), 1);
        QSignalSpy changed(&a.store, &ApprovalsStore::decisionsChanged);

        a.click(u"decision"_s, u"d1"_s, u"approve"_s);
        QCOMPARE(a.f.database.engineScalar(u"SELECT status || ' ' || decided_by FROM work_decision"_s),
                 u"approved Remy"_s);
        QVERIFY(a.store.decisions().isEmpty());
        QCOMPARE(changed.size(), 1);

        // A later click on the same notification is stale: it overturns nothing, quietly.
        a.click(u"decision"_s, u"d1"_s, u"reject"_s);
        QCOMPARE(a.f.database.engineScalar(u"SELECT status FROM work_decision"_s), u"approved"_s);
        QCOMPARE(a.approvals(), QStringList());

        // A click whose write the database refuses is a failure; a click on a decision removed meanwhile is only
        // stale.
        a.insertDecision(u"d2"_s, u"Pay"_s, u"Due"_s);
        a.f.database.engineExec(u"CREATE TRIGGER refuse_decision BEFORE UPDATE ON work_decision "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"ApprovalsStore.setDecisionStatus: .*disk full"_s));
        a.click(u"decision"_s, u"d2"_s, u"approve"_s);
        QCOMPARE(a.f.database.engineScalar(u"SELECT status FROM work_decision WHERE id='d2'"_s), u"proposed"_s);
        QCOMPARE(a.approvals().count(u"approval_error"_s), 1);
        a.click(u"decision"_s, u"gone"_s, u"approve"_s);
        QCOMPARE(a.approvals().count(u"approval_error"_s), 1);
    }

    // Another program holds the write lock when Approve is pressed (tray or notification): the draft, the decision and
    // the proposal stay as they were and the notice says the database is busy; once the lock is free the same
    // presses are made.
    void approvalsUnderAHeldLockChangeNothingAndSaySo()
    {
        ApprovalsFixture a;
        a.f.database.db().setBusyTimeout(100);
        a.insertDecision(u"d1"_s, u"Pay"_s, u"Due"_s);
        a.insertProposal(u"p1"_s, uR"({"title":"Call Ada back"})"_s);
        a.store.attach(&a.f.dispatcher, &a.calls);
        const QString draft = a.queueDraft();
        const QString stored = u"SELECT (SELECT status FROM outbound_draft) || ' ' || (SELECT status FROM "
                               "work_decision) || ' ' || (SELECT status FROM crm_update_proposal)"_s;
        const auto approveAll = [&] {
            a.click(u"draft"_s, draft, u"approve"_s);
            a.click(u"decision"_s, u"d1"_s, u"approve"_s);
            a.click(u"proposal"_s, u"p1"_s, u"approve"_s);
        };

        QVERIFY(a.f.database.engineExec(u"BEGIN IMMEDIATE;"_s));
        approveAll();
        QVERIFY(a.f.database.engineExec(u"COMMIT;"_s));
        QCOMPARE(a.f.database.engineScalar(stored), u"pending proposed pending"_s);
        QStringList bodies;
        for (const SystemNotifier::Request& request : a.f.desktop.posted()) {
            if (request.userInfo.value(u"approvalKind"_s).toString() == u"approval_error"_s)
                bodies << request.body;
        }
        const QString busy = u" failed: the database is busy (another program is writing)"_s;
        QCOMPARE(bodies,
                 (QStringList { u"Couldn't approve — Approving the draft"_s + busy,
                                u"Couldn't approve — Deciding the decision"_s + busy,
                                u"Couldn't approve — Applying the proposal"_s + busy }));

        approveAll();
        QCOMPARE(a.f.database.engineScalar(stored), u"approved approved applied"_s);
        QCOMPARE(a.approvals().count(u"approval_error"_s), 3);
    }

    void proposalsAreAppliedOnceThroughTheCallRecorder()
    {
        ApprovalsFixture a;
        a.insertProposal(u"p1"_s, uR"({"title":"Call Ada back"})"_s);
        a.insertProposal(u"p2"_s, uR"({"title":"Send the offer"})"_s);
        a.store.attach(&a.f.dispatcher, &a.calls);
        QCOMPARE(a.calls.pendingProposals().size(), 2);

        a.click(u"proposal"_s, u"p1"_s, u"approve"_s);
        a.click(u"proposal"_s, u"p2"_s, u"reject"_s);
        QCOMPARE(a.f.database.engineScalar(u"SELECT group_concat(status, ' ') FROM (SELECT status FROM "
                                           "crm_update_proposal ORDER BY id)"_s),
                 u"applied rejected"_s);
        QCOMPARE(a.f.database.engineScalar(u"SELECT COUNT(*) FROM crm_task"_s), u"1"_s);
        QVERIFY(a.calls.pendingProposals().isEmpty());

        // Clicked again: already applied, so nothing is written and nothing is said.
        a.click(u"proposal"_s, u"p1"_s, u"approve"_s);
        QCOMPARE(a.f.database.engineScalar(u"SELECT COUNT(*) FROM crm_task"_s), u"1"_s);
        QCOMPARE(a.approvals(), QStringList());

        // Without a connection behind the call recorder the proposal cannot be applied, and the user is told.
        a.insertProposal(u"p3"_s, uR"({"title":"Later"})"_s);
        a.calls.setDb(nullptr);
        a.click(u"proposal"_s, u"p3"_s, u"approve"_s);
        QCOMPARE(a.approvals(), QStringList { u"approval_error"_s });
    }

    void editedDraftTextIsTrimmedAndBlankTextIsNotSaved_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trimmed") << " \n\tSee you at 5\u00a0\n"
                                 << "See you at 5";
        QTest::newRow("spaces only") << "   "
                                     << "reply";
        QTest::newRow("line breaks and wide spaces only") << "\n\u3000\u2028\n"
                                                          << "reply";
    }
    void editedDraftTextIsTrimmedAndBlankTextIsNotSaved()
    {
        QFETCH(QString, typed);
        ApprovalsFixture a;
        a.store.attach(&a.f.dispatcher, &a.calls);
        const QString id = a.queueDraft(u"reply"_s);
        QVERIFY(a.store.saveDraftBody(id, typed).ok());
        QTEST(a.f.database.engineScalar(u"SELECT body FROM outbound_draft WHERE id='%1'"_s.arg(id)).value_or(QString()),
              "stored");
    }
};

PAVONET_TEST_CLASS(TestApprovalsStore)
#include "TestApprovalsStore.moc"
