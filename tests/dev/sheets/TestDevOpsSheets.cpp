#include "dev/sheets/DevOpsSheets.h"

#include "TestRegistry.h"
#include "dev/DevWorkspaceFixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevOpsSheetsFixtures {
OpsTabRow orderTab(const QString& id, bool live)
{
    OpsTabRow row;
    row.id = id;
    row.isLive = live;
    return row;
}
} // namespace TestDevOpsSheetsFixtures

using namespace TestDevOpsSheetsFixtures;

class TestDevOpsSheets final : public QObject
{
    Q_OBJECT

private slots:
    void orderGoesToTheFirstLiveTabOnlyWhenAsked()
    {
        const QList<OpsTabRow> tabs { orderTab(u"down"_s, false), orderTab(u"a"_s, true), orderTab(u"b"_s, true) };
        QCOMPARE(DevOpsSheets::orderTargetTab(u"First live tab"_s, tabs), u"a"_s);
        QCOMPARE(DevOpsSheets::orderTargetTab(u"Project"_s, tabs), std::nullopt);
        QCOMPARE(DevOpsSheets::orderTargetTab(u"First live tab"_s, { orderTab(u"down"_s, false) }), std::nullopt);
        QVERIFY(!DevOpsSheets::canSaveOrder(true, u" \n "_s));
        QVERIFY(!DevOpsSheets::canSaveOrder(false, u"go"_s));
        QVERIFY(!DevOpsSheets::canSaveAsk(true, true, u"why?"_s));
        QVERIFY(DevOpsSheets::canSaveAsk(true, false, u"why?"_s));
    }

    void savedOrderIsTrimmedPendingAndClosesTheSheet()
    {
        DevWorkspaceFixture f;
        f.select();
        DevWorkspaceSnapshot snapshot;
        snapshot.projects = f.controller.state().projects;
        OpsTabRow live = orderTab(u"t1"_s, true);
        live.projectId = u"p1"_s;
        snapshot.tabs << live;
        snapshot.devProjectId = u"p1"_s;
        f.controller.applySnapshot(snapshot, true);
        f.controller.updateState([](DevWorkspaceState& state) {
            state.orderSheetPresented = true;
            state.orderDraftBody = u"\n  run the tests \n"_s;
            state.orderDraftTarget = u"First live tab"_s;
            state.orderDraftError = u"old"_s;
        });
        DevOpsSheets(f.controller).saveOrder();
        QCOMPARE(f.scalar(u"SELECT body || '|' || status || '|' || to_tab_id || '|' || project_id || '|' || "
                          "(from_tab_id IS NULL) FROM message;"_s),
                 u"run the tests|pending|t1|p1|1"_s);
        QVERIFY(!f.controller.state().orderSheetPresented);
        QCOMPARE(f.controller.state().orderDraftBody, u"\n  run the tests \n"_s);
        QCOMPARE(f.controller.state().orderDraftError, u"old"_s);
    }

    // The sheet's own words for a missing table; the database's reason for a write it refused.
    void unsavedOrderSaysWhyAndStaysOpen_data()
    {
        QTest::addColumn<QString>("other"); // what a second connection does first
        QTest::addColumn<QString>("error");
        QTest::newRow("missing table") << u"DROP TABLE message;"_s << u"Could not save pending message row."_s;
        QTest::newRow("another writer holds the lock")
            << u"BEGIN IMMEDIATE;"_s << u"Saving the order failed: the database is busy (another program is writing)"_s;
    }

    void unsavedOrderSaysWhyAndStaysOpen()
    {
        QFETCH(QString, other);
        QFETCH(QString, error);
        DevWorkspaceFixture f;
        f.select();
        f.t.db().setBusyTimeout(50);
        QVERIFY(f.t.engineExec(other));
        f.controller.updateState([](DevWorkspaceState& state) {
            state.orderSheetPresented = true;
            state.orderDraftBody = u"go"_s;
        });
        DevOpsSheets(f.controller).saveOrder();
        QCOMPARE(f.controller.state().orderDraftError, error);
        QVERIFY(f.controller.state().orderSheetPresented);
        QCOMPARE(f.controller.state().orderDraftBody, u"go"_s);
        if (other.startsWith(u"BEGIN"_s))
            QVERIFY(f.t.engineExec(u"ROLLBACK;"_s));
    }

    void askForPeopleIsStoredAndClosesTheSheet()
    {
        DevWorkspaceFixture f;
        f.select();
        f.controller.updateState([](DevWorkspaceState& state) {
            state.askSheetPresented = true;
            state.askDraftQuestion = u"  Which port?\n"_s;
            state.askDraftUrgency = u"high"_s;
        });
        DevOpsSheets(f.controller).saveAsk();
        QCOMPARE(f.scalar(u"SELECT question || '|' || urgency || '|' || status || '|' || project_id || '|' || "
                          "(tab_id IS NULL) FROM ask;"_s),
                 u"Which port?|high|open|p1|1"_s);
        QVERIFY(!f.controller.state().askSheetPresented);
        QCOMPARE(f.controller.state().askDraftQuestion, u"  Which port?\n"_s);
    }

    void askForTheAssistantStaysOpenAndBusy()
    {
        DevWorkspaceFixture f;
        f.select();
        f.controller.updateState([](DevWorkspaceState& state) {
            state.askSheetPresented = true;
            state.askDraftQuestion = u"Why?"_s;
            state.askDraftTarget = u"JexAI"_s;
        });
        QList<OpsAskRow> handed;
        DevOpsSheets(f.controller).saveAsk([&](const OpsAskRow& ask) { handed << ask; });
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.first().question, u"Why?"_s);
        QVERIFY(f.controller.state().askDraftBusy);
        QVERIFY(f.controller.state().askSheetPresented);
        // Without an assistant the ask is stored and the sheet says it was not answered.
        f.controller.updateState([](DevWorkspaceState& state) { state.askDraftBusy = false; });
        DevOpsSheets(f.controller).saveAsk();
        QCOMPARE(f.scalar(u"SELECT count(*) FROM ask WHERE status='open';"_s), u"2"_s);
        QVERIFY(f.controller.state().askDraftError->startsWith(u"Ask saved; JexAI could not answer: "_s));
        QVERIFY(!f.controller.state().askDraftBusy);
    }

    void unsavedAskSaysSoAndALaterSaveKeepsTheOldError()
    {
        DevWorkspaceFixture f;
        f.select();
        f.t.engineExec(u"CREATE TRIGGER refuse BEFORE INSERT ON ask BEGIN SELECT RAISE(ABORT, 'no'); END;"_s);
        f.controller.updateState([](DevWorkspaceState& state) {
            state.askSheetPresented = true;
            state.askDraftQuestion = u"Why?"_s;
        });
        DevOpsSheets(f.controller).saveAsk();
        QCOMPARE(f.controller.state().askDraftError, u"Saving the ask failed: no"_s);
        QVERIFY(f.controller.state().askSheetPresented);
        f.t.engineExec(u"DROP TRIGGER refuse;"_s);
        DevOpsSheets(f.controller).saveAsk();
        QVERIFY(!f.controller.state().askSheetPresented);
        QCOMPARE(f.controller.state().askDraftError, u"Saving the ask failed: no"_s);
    }
};

PAVONET_TEST_CLASS(TestDevOpsSheets)
#include "TestDevOpsSheets.moc"
