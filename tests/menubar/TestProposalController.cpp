#include "menubar/ProposalController.h"

#include "TestRegistry.h"
#include "calendar/CallRecorder.h"
#include "doubles/TempDatabase.h"
#include "menubar/ApprovalsTab.h"
#include "menubar/ContactLinkSheet.h"
#include "menubar/DrawnRows.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/ProposalRow.h"
#include "ui/MessageBar.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

#include <limits>

namespace {
using namespace Qt::StringLiterals;

CRMUpdateProposalRow proposal(const QString& kind, const QString& contactId, const QString& error = {})
{
    CRMUpdateProposalRow row;
    row.id = u"p1"_s;
    row.kind = kind;
    row.title = u"Add call note"_s;
    row.contactId = contactId;
    row.error = error;
    return row;
}

// A database with two contacts and a call whose two proposals wait for a contact.
struct LinkFixture
{
    TempDatabase database;
    CallRecorder calls;
    MenuBarPanelState state;
    ProposalController controller { &calls, state };

    LinkFixture()
    {
        calls.setDb(&database.db());
        const QString ws = database.db().activeWorkspaceId();
        database.engineExec(u"INSERT INTO contact(id, workspace_id, display_name, updated_at) VALUES"
                            "('ct:ann', '%1', 'Ann Lee', 2), ('ct:bob', '%1', 'Bob Stone', 1);"_s.arg(ws));
        database.engineExec(u"INSERT INTO call_recording(id, workspace_id, title, started_at, created_at, updated_at) "
                            "VALUES('call-1', '%1', 'Call', 1, 1, 1);"_s.arg(ws));
        database.engineExec(u"INSERT INTO crm_update_proposal(id, workspace_id, call_id, kind, title, payload_json, "
                            "confidence, status, created_at, updated_at) VALUES"
                            "('p-note', '%1', 'call-1', 'note', 'Link contact, then add note', "
                            "'{\"body\":\"Talked pricing\"}', 0.29, 'pending', 2, 2),"
                            "('p-task', '%1', 'call-1', 'task', 'Follow up', '{}', 0.5, 'pending', 1, 1);"_s.arg(ws));
        calls.refresh();
    }

    CRMUpdateProposalRow pending(const QString& id) const
    {
        for (const CRMUpdateProposalRow& row : calls.pendingProposals()) {
            if (row.id == id)
                return row;
        }
        return {};
    }
};
} // namespace

class TestProposalController final : public QObject
{
    Q_OBJECT

private slots:
    void confidenceShowsTheStoredPercent_data()
    {
        QTest::addColumn<double>("confidence");
        QTest::addColumn<int>("percent");
        QTest::newRow("0.29") << 0.29 << 29;
        QTest::newRow("0.57") << 0.57 << 57;
        QTest::newRow("0.987 cut down") << 0.987 << 98;
        QTest::newRow("1") << 1.0 << 100;
        QTest::newRow("0.5") << 0.5 << 50;
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0;
    }

    void confidenceShowsTheStoredPercent()
    {
        QFETCH(double, confidence);
        QFETCH(int, percent);
        QCOMPARE(ProposalController::confidencePercent(confidence), percent);
    }

    void rowOffersWhatTheProposalAllows_data()
    {
        QTest::addColumn<CRMUpdateProposalRow>("row");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("apply");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("note without contact") << proposal(u"note"_s, {}) << true << false
                                              << u"Needs contact link before note can apply."_s << u"note.text"_s;
        QTest::newRow("its error wins") << proposal(u"note"_s, {}, u"Call note payload is empty."_s) << true << false
                                        << u"Call note payload is empty."_s << u"note.text"_s;
        QTest::newRow("task without contact") << proposal(u"task"_s, {}) << true << true << QString() << u"checklist"_s;
        QTest::newRow("note with contact")
            << proposal(u"note"_s, u"ct:ann"_s) << false << true << QString() << u"note.text"_s;
        QTest::newRow("kind compared exactly")
            << proposal(u"Task"_s, {}) << true << true << QString() << u"note.text"_s;
    }

    void rowOffersWhatTheProposalAllows()
    {
        QFETCH(CRMUpdateProposalRow, row);
        QFETCH(bool, link);
        QFETCH(bool, apply);
        QFETCH(QString, warning);
        QFETCH(QString, symbol);
        QCOMPARE(ProposalController::showsLink(row), link);
        QCOMPARE(ProposalController::canApply(row), apply);
        QCOMPARE(ProposalController::warning(row), warning);
        QCOMPARE(ProposalController::symbol(row), symbol);

        ProposalRow widget(row, nullptr);
        QCOMPARE(bool(widget.findChild<QPushButton*>(u"linkButton"_s)), link);
        QCOMPARE(widget.findChild<QPushButton*>(u"applyButton"_s)->isEnabled(), apply);
        QLabel* warningLine = widget.findChild<QLabel*>(u"proposalWarning"_s);
        QCOMPARE(warningLine ? warningLine->text() : QString(), warning);
    }

    void previewFallsBackToTheKind()
    {
        CRMUpdateProposalRow row = proposal(u"task"_s, {});
        row.payloadJson = u"[\"not an object\"]"_s;
        QCOMPARE(ProposalController::preview(row), u"task"_s);
        row.payloadJson = u"{\"body\":\"\",\"summary\":\"Pricing call\"}"_s;
        QCOMPARE(ProposalController::preview(row), u"Pricing call"_s);
    }

    void linkingAContactLinksTheWholeCallAndClosesTheSheet()
    {
        LinkFixture t;
        t.controller.startLinking(t.pending(u"p-note"_s));
        ContactLinkSheet sheet(&t.controller, t.state);
        sheet.resize(360, 600);
        sheet.show();
        QTRY_COMPARE(t.controller.contacts().size(), 2);
        QCOMPARE(t.controller.contacts().constFirst().name, u"Ann Lee"_s);
        QTRY_COMPARE(drawnRows(&sheet, u"contactRow"_s).size(), 2);
        const QPointer<QWidget> bob = drawnRows(&sheet, u"contactRow"_s).constLast();
        // The contacts came after the sheet was laid out: the list still takes their height.
        auto* list = sheet.findChild<QScrollArea*>();
        QTRY_VERIFY(list->height() >= list->widget()->sizeHint().height());

        t.state.setContactSearch(u"bob"_s);
        QTRY_COMPARE(t.controller.contacts().size(), 1);
        QTRY_COMPARE(drawnRows(&sheet, u"contactRow"_s).size(), 1);
        // Only spaces: the database trims them and lists everyone.
        t.state.setContactSearch(u"   "_s);
        QTRY_COMPARE(t.controller.contacts().size(), 2);
        QTRY_COMPARE(drawnRows(&sheet, u"contactRow"_s).size(), 2);
        // A keystroke keeps the row of a contact that still matches.
        QVERIFY(bob && drawnRows(&sheet, u"contactRow"_s).contains(bob));
        t.state.setContactSearch(u"nobody"_s);
        QTRY_VERIFY(t.controller.contacts().isEmpty());
        QCOMPARE(t.controller.contactsEmptyText(), u"No matching contacts."_s);

        QVERIFY(!t.controller.selectContact(u"ct:missing"_s));
        QVERIFY(t.state.linkingProposal());
        QCOMPARE(t.state.contactSearch(), u"nobody"_s);

        QVERIFY(t.controller.selectContact(u"ct:ann"_s));
        QVERIFY(!t.state.linkingProposal());
        QVERIFY(t.state.contactSearch().isEmpty());
        const CRMUpdateProposalRow note = t.pending(u"p-note"_s);
        const CRMUpdateProposalRow task = t.pending(u"p-task"_s);
        QCOMPARE(note.contactId, u"ct:ann"_s);
        QCOMPARE(task.contactId, u"ct:ann"_s);
        QCOMPARE(note.title, u"Add call note"_s);
        QCOMPARE(ProposalController::confidencePercent(task.confidence), 98);
        QVERIFY(ProposalController::canApply(note));
    }

    void applyKeepsAFailedProposalPendingWithItsReason()
    {
        LinkFixture t;
        t.controller.apply(u"p-note"_s);
        QCOMPARE(t.pending(u"p-note"_s).error, u"No contact linked. Open CRM and link this call first."_s);

        t.controller.apply(u"p-task"_s);
        QVERIFY(t.pending(u"p-task"_s).id.isEmpty());
        t.controller.reject(u"p-note"_s);
        QVERIFY(t.calls.pendingProposals().isEmpty());
    }

    // A statement refused inside a press is a failure the tray shows, never "nothing to do": the press stores
    // nothing, the recording included, and the same press stores all once the statement passes.
    void refusedStatementInAPressIsShownAndStoresNothing()
    {
        LinkFixture t;
        ApprovalsTab tab { nullptr, &t.controller, t.state };
        auto* bar = tab.findChild<MessageBar*>();
        QVERIFY(bar);
        const QString stored
            = u"SELECT (SELECT group_concat(status || ' ' || COALESCE(contact_id, '-') || ' ' || "
              "COALESCE(NULLIF(error, ''), '-'), ', ') FROM (SELECT * FROM crm_update_proposal ORDER BY id)) || "
              "' / ' || (SELECT COALESCE(contact_id, '-') FROM call_recording) || ' / ' || "
              "(SELECT COUNT(*) FROM crm_task);"_s;
        const std::optional<QString> before = t.database.engineScalar(stored);
        QCOMPARE(before, u"pending - -, pending - - / - / 0"_s);
        QVERIFY(t.database.engineExec(u"CREATE TRIGGER refuse_task BEFORE INSERT ON crm_task "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                                      "CREATE TRIGGER refuse_link BEFORE UPDATE OF contact_id ON crm_update_proposal "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;"_s));

        t.controller.apply(u"p-task"_s);
        QCOMPARE(bar->text(), u"Creating the follow-up task failed: refused"_s);
        t.controller.startLinking(t.pending(u"p-note"_s));
        QVERIFY(!t.controller.selectContact(u"ct:ann"_s));
        QCOMPARE(t.controller.errorText(), u"Linking the proposal failed: refused"_s);
        QCOMPARE(t.database.engineScalar(stored), before);

        QVERIFY(t.database.engineExec(u"DROP TRIGGER refuse_task; DROP TRIGGER refuse_link;"_s));
        QVERIFY(t.controller.selectContact(u"ct:ann"_s));
        t.controller.apply(u"p-task"_s);
        QCOMPARE(bar->text(), QString());
        QCOMPARE(t.database.engineScalar(stored), u"pending ct:ann -, applied ct:ann - / ct:ann / 1"_s);
    }

    // Another program holds the write lock: Apply, Reject and a link change nothing and say the database is busy,
    // which the tray's Approvals tab shows until a press is stored.
    void pressesUnderAHeldLockSayBusyUntilOneIsStored()
    {
        LinkFixture t;
        t.database.db().setBusyTimeout(100);
        ApprovalsTab tab { nullptr, &t.controller, t.state };
        auto* bar = tab.findChild<MessageBar*>();
        QVERIFY(bar);
        const QString busy = u" failed: the database is busy (another program is writing)"_s;
        const QString stored = u"SELECT group_concat(status || ' ' || COALESCE(contact_id, '-'), ', ') FROM "
                               "(SELECT * FROM crm_update_proposal ORDER BY id);"_s;

        QVERIFY(t.database.engineExec(u"BEGIN IMMEDIATE;"_s));
        t.controller.apply(u"p-task"_s);
        QCOMPARE(bar->text(), u"Applying the proposal"_s + busy);
        t.controller.reject(u"p-note"_s);
        QCOMPARE(bar->text(), u"Rejecting the proposal"_s + busy);
        t.controller.startLinking(t.pending(u"p-note"_s));
        QVERIFY(!t.controller.selectContact(u"ct:ann"_s));
        QVERIFY(t.state.linkingProposal());
        QCOMPARE(t.controller.errorText(), u"Linking the proposal"_s + busy);
        QVERIFY(t.database.engineExec(u"COMMIT;"_s));
        QCOMPARE(t.database.engineScalar(stored), u"pending -, pending -"_s);

        t.controller.apply(u"p-task"_s);
        QCOMPARE(bar->text(), QString());
        QCOMPARE(t.database.engineScalar(stored), u"pending -, applied -"_s);
    }
};

PAVONET_TEST_CLASS(TestProposalController)
#include "TestProposalController.moc"
