#include "dev/tabs/DevMemoryTab.h"

#include "TestRegistry.h"
#include "dev/DevWorkspaceFixture.h"
#include "dev/kit/DevText.h"
#include "dev/workspace/DevSelections.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevMemoryTabFixtures {
WorkMemoryRecord memoryRow(const QString& id, const QString& status, const QString& source)
{
    WorkMemoryRecord record;
    record.id = id;
    record.status = status;
    record.source = source;
    return record;
}
} // namespace TestDevMemoryTabFixtures

using namespace TestDevMemoryTabFixtures;

class TestDevMemoryTab final : public QObject
{
    Q_OBJECT

private slots:
    void tilesSplitApprovedFromEverythingElse()
    {
        DevWorkspaceState state;
        QList<DevSignal> tiles = DevMemoryTab::tiles(state);
        QCOMPARE(tiles[0].value + tiles[1].value + tiles[2].value, u"000"_s);
        QCOMPARE(tiles[1].tone, DevTone::Neutral);
        // A list read whole is counted as it was read.
        DevProjectRows rows;
        rows.memory
            = { memoryRow(u"a"_s, u"approved"_s, u"DEV Memory"_s), memoryRow(u"b"_s, u"rejected"_s, u"DEV Memory"_s),
                memoryRow(u"c"_s, u"proposed"_s, u"DEV Terminal"_s),
                memoryRow(u"d"_s, u"proposed"_s, u"dev terminal"_s) };
        DevWorkspaceReader::showLoaded(rows);
        state.devMemory = rows.memory;
        state.devApprovedMemory = rows.approvedMemory;
        state.devOtherMemory = rows.otherMemory;
        state.devCounts = rows.counts;
        tiles = DevMemoryTab::tiles(state);
        // Sources differing in case count apart.
        QCOMPARE(tiles[0].value + tiles[1].value + tiles[2].value, u"133"_s);
        QCOMPARE(tiles[1].tone, DevTone::Warning);
        // The figures count past the entries read: 60 proposed ones fill the list.
        state.devCounts.approvedMemory = 7;
        state.devCounts.otherMemory = 65;
        tiles = DevMemoryTab::tiles(state);
        QCOMPARE(tiles[0].value + u"|"_s + tiles[1].value, u"7|65"_s);
    }

    // 70 proposed entries fill the memory list, which reads them first: the approved entry behind them is read on its
    // own and counted, where the tiles said 0 approved and its group "No approved knowledge yet.", and its source
    // and that of the oldest proposed entry are counted, where "Sources" counted those of the 60 entries read.
    void approvedMemoryIsReadBehindManyProposedEntries()
    {
        DevWorkspaceFixture f;
        const DevWorkspaceState& state = f.refreshedWith(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70) "
            "INSERT INTO work_memory(id, context_id, module, kind, body, source, status, updated_at) SELECT 'p' || i, "
            "'ctx:dev:app', 'dev', 'fact', 'b', CASE i WHEN 70 THEN 'DEV Browser' ELSE 'DEV Terminal' END, "
            "'proposed', '2026-01-01T00:00:' || printf('%02d', 70 - i) FROM n;"
            "INSERT INTO work_memory(id, context_id, module, kind, body, source, status, updated_at) VALUES"
            "('kept', 'ctx:dev:app', 'dev', 'fact', 'b', 'DEV Memory', 'approved', '2020-01-01');"_s);
        QCOMPARE(state.devMemory.size(), DevWorkspaceReader::memoryLimit);
        QCOMPARE(DevSelections::approvedMemoryItems(state).size(), 1);
        QCOMPARE(DevSelections::approvedMemoryItems(state).first().id, u"kept"_s);
        const QList<DevSignal> tiles = DevMemoryTab::tiles(state);
        QCOMPARE(tiles[0].value + u"|"_s + tiles[1].value + u"|"_s + tiles[2].value, u"1|70|3"_s);
    }

    void stagingReplacesTheDraftWithTheKindsTemplate()
    {
        DevWorkspaceFixture f;
        DevMemoryTab(f.controller).stageDraft(u"gotcha"_s);
        DevMemoryTab(f.controller).stageDraft(u"command"_s);
        QCOMPARE(f.controller.state().memoryDraftKind, u"command"_s);
        QCOMPARE(f.controller.state().memoryDraft,
                 u"Useful command for this project:\ncd "_s
                     + DevText::compactPathLabel(DevSelections::defaultTerminalDirectory())
                     + u"\ncommand:\nwhen to use:\nexpected output:"_s);
        f.select();
        DevMemoryTab(f.controller).stageDraft(u"fact"_s);
        QCOMPARE(f.controller.state().memoryDraft, u"Memory for App p1:\n- Fact:\n- Evidence:\n- Applies to:"_s);
        QCOMPARE(DevMemoryTab::draftTemplate(u"gotcha"_s, u"X"_s, u"~"_s),
                 u"Gotcha for X:\n- What went wrong:\n- How to detect it:\n- Correct fix:\n- Evidence:"_s);
    }

    void proposingStoresTheTrimmedDraftAndClearsTheEditor()
    {
        DevWorkspaceFixture f;
        f.select();
        f.controller.updateState([](DevWorkspaceState& state) {
            state.memoryDraft = u"  \n use make -j3 \n"_s;
            state.memoryDraftKind = u"gotcha"_s;
        });
        QVERIFY(DevMemoryTab(f.controller).propose().ok());
        QCOMPARE(
            f.scalar(u"SELECT context_id || '|' || module || '|' || kind || '|' || body || '|' || source || '|' || "
                     "confidence || '|' || status || '|' || owner || '|' || verified_at || '|' || "
                     "(created_at = updated_at) || '|' || substr(id, 1, 10) FROM work_memory;"_s),
            u"ctx:dev:app|dev|gotcha|use make -j3|DEV Memory|medium|proposed|Remy||1|mem:swift:"_s);
        QCOMPARE(f.controller.state().memoryDraft, QString());
        QCOMPARE(f.controller.state().memoryDraftKind, u"fact"_s);
        QVERIFY(f.scalar(u"SELECT updated_at FROM work_context;"_s) != u"2020-01-01T00:00:00Z"_s);
    }

    void blankDraftOrNoProjectChangesNothing()
    {
        DevWorkspaceFixture f;
        f.controller.updateState([](DevWorkspaceState& state) { state.memoryDraft = u"fact"_s; });
        QVERIFY(DevMemoryTab(f.controller).propose().ok());
        QCOMPARE(f.controller.state().memoryDraft, u"fact"_s);
        f.select();
        f.controller.updateState([](DevWorkspaceState& state) {
            state.memoryDraft = u" \n\t "_s;
            state.memoryDraftKind = u"command"_s;
        });
        QVERIFY(DevMemoryTab(f.controller).propose().ok());
        QCOMPARE(f.controller.state().memoryDraftKind, u"command"_s);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM work_memory;"_s), u"0"_s);
    }

    void unstoredProposalKeepsTheDraftAndSaysSo_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("no table") << u"DROP TABLE work_memory;"_s;
        QTest::newRow("refused insert")
            << u"CREATE TRIGGER refuse BEFORE INSERT ON work_memory BEGIN SELECT RAISE(ABORT, 'refused'); END;"_s;
        QTest::newRow("another writer holds the lock") << u"BEGIN IMMEDIATE;"_s;
    }
    void unstoredProposalKeepsTheDraftAndSaysSo()
    {
        QFETCH(QString, fixture);
        DevWorkspaceFixture f;
        f.select();
        f.t.engineExec(fixture);
        f.controller.updateState([](DevWorkspaceState& state) {
            state.memoryDraft = u"keep me"_s;
            state.memoryDraftKind = u"gotcha"_s;
        });
        f.t.db().setBusyTimeout(100);
        const Result<void> result = DevMemoryTab(f.controller).propose();
        if (fixture.startsWith(u"BEGIN"_s))
            QVERIFY(f.t.engineExec(u"ROLLBACK;"_s));
        QVERIFY2(result.error().startsWith(u"Proposing the memory failed: "_s), qPrintable(result.error()));
        QCOMPARE(f.controller.state().memoryDraft, u"keep me"_s);
        QCOMPARE(f.controller.state().memoryDraftKind, u"gotcha"_s);
    }

    void approvingMarksTheEntryVerifiedByTheOwner()
    {
        DevWorkspaceFixture f;
        f.select();
        f.t.engineExec(u"INSERT INTO work_memory(id, context_id, module, kind, body, status, owner, verified_at, "
                       "updated_at) VALUES('m1', 'ctx:dev:app', 'dev', 'fact', 'x', 'proposed', 'agent', '', "
                       "'2020-01-01T00:00:00Z');"_s);
        f.t.db().setBusyTimeout(100);
        const QString stored = u"SELECT status || '|' || owner || '|' || (verified_at <> '') FROM work_memory;"_s;
        // Another program holds the write lock: nothing changes, and the failure says why.
        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        const Result<void> refused = DevMemoryTab(f.controller).approve(u"m1"_s, u"proposed"_s);
        QVERIFY(f.t.engineExec(u"COMMIT;"_s));
        QCOMPARE(refused.error(),
                 u"Changing the memory proposal failed: the database is busy (another program is writing)"_s);
        QCOMPARE(f.scalar(stored), u"proposed|agent|0"_s);

        QVERIFY(DevMemoryTab(f.controller).approve(u"m1"_s, u"proposed"_s).ok());
        QCOMPARE(f.scalar(stored), u"approved|Remy|1"_s);
        // A second press on the row still shown is stale, not a failure.
        QVERIFY(DevMemoryTab(f.controller).approve(u"m1"_s, u"proposed"_s).ok());
    }
};

PAVONET_TEST_CLASS(TestDevMemoryTab)
#include "TestDevMemoryTab.moc"
