#include "TestRegistry.h"

#include "doubles/TempDatabase.h"
#include "work/rows/WorkReviewActions.h"

#include <QtTest>

namespace TestWorkReviewActionsFile {
namespace {
using namespace Qt::StringLiterals;

// A context with one decision, one item and one memory entry, each in the stored status of the test's row.
struct Fixture
{
    TempDatabase t;

    explicit Fixture(const QString& status)
    {
        t.db().setClock([] { return qint64(1738314300000); }); // 2025-01-31T09:05:00Z
        t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) "
                     "VALUES('ctx:ops:pay', 'ops', 'payroll', 'pay', 'Payroll', 'active', '2025-01-01T00:00:00Z');"
                     "INSERT INTO work_decision(id, context_id, module, title, status, proposal, rationale, risk, "
                     "decided_by, created_at, updated_at) VALUES('dec:1', 'ctx:ops:pay', 'ops', 'Pay Kim', '%1', "
                     "'p', 'r', 'money', '', 'x', 'x');"
                     "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, owner, source, "
                     "summary, created_at, updated_at) VALUES('it:1', 'ctx:ops:pay', 'ops', 'task', 'Check invoice', "
                     "'%1', 'high', 'Remy', 's', '', 'x', 'x');"
                     "INSERT INTO work_memory(id, context_id, module, kind, body, source, confidence, status, owner, "
                     "verified_at, created_at, updated_at) VALUES('mem:1', 'ctx:ops:pay', 'ops', 'fact', "
                     "'Kim is paid monthly', 's', '0.9', '%1', '', 'earlier', 'x', 'x');"_s.arg(status));
    }

    QString scalar(const QString& sql) { return t.engineScalar(sql).value_or(u"<null>"_s); }
    // context|kind|body of every stored message.
    QStringList messages()
    {
        const QString all = t.engineScalar(u"SELECT group_concat(COALESCE(context_id,'<null>') || '|' || speaker || "
                                           "'|' || role || '|' || kind || '|' || body, char(30)) FROM "
                                           "(SELECT * FROM work_message ORDER BY rowid);"_s)
                                .value_or(QString());
        return all.isEmpty() ? QStringList() : all.split(QChar(30));
    }
};

QString status(const QString& message)
{
    return u"ctx:ops:pay|Pavonet|system|status|"_s + message;
}
} // namespace

class TestWorkReviewActions final : public QObject
{
    Q_OBJECT

private slots:
    void decisionsAreDecidedOnceWithTheirMessage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("changed");

        QTest::newRow("proposed approved") << u"proposed"_s << u"approved"_s << true;
        QTest::newRow("proposed rejected") << u"proposed"_s << u"rejected"_s << true;
        QTest::newRow("capital PROPOSED does not block") << u"PROPOSED"_s << u"approved"_s << true;
        QTest::newRow("rejected approved later") << u"rejected"_s << u"approved"_s << true;
        QTest::newRow("already APPROVED") << u"APPROVED"_s << u"approved"_s << false;
        QTest::newRow("already rejected") << u"rejected"_s << u"rejected"_s << false;
    }

    void decisionsAreDecidedOnceWithTheirMessage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, target);
        QFETCH(bool, changed);
        Fixture f(stored);
        WorkReviewActions actions(f.t.db(), u"ops"_s, u"ctx:ops:pay"_s);

        const Result<WorkReviewOutcome> outcome
            = actions.setDecisionStatus({ u"dec:1"_s, u"Pay Kim"_s, stored, u"money"_s, u"p"_s }, target);
        QVERIFY(outcome == (changed ? WorkReviewOutcome::Changed : WorkReviewOutcome::AlreadyThere));
        if (!changed) {
            QCOMPARE(f.scalar(u"SELECT status || '|' || decided_by FROM work_decision"_s), stored + u"|"_s);
            QVERIFY(f.messages().isEmpty());
            return;
        }
        QCOMPARE(f.scalar(u"SELECT status || '|' || decided_by || '|' || updated_at FROM work_decision"_s),
                 target + u"|Remy|2025-01-31T09:05:00Z"_s);
        QCOMPARE(f.scalar(u"SELECT updated_at FROM work_context"_s), u"2025-01-31T09:05:00Z"_s);
        const QString word = target == u"approved"_s ? u"Approved"_s : u"Rejected"_s;
        QCOMPARE(f.messages(),
                 QStringList { status(word + u" decision locally: Pay Kim. No external action was executed."_s) });
    }

    void itemsAreMarkedDoneUnlessAlreadyDone_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("changed");

        QTest::newRow("open") << u"open"_s << true;
        QTest::newRow("review") << u"review"_s << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("DONE in capitals") << u"DONE"_s << false;
    }

    void itemsAreMarkedDoneUnlessAlreadyDone()
    {
        QFETCH(QString, stored);
        QFETCH(bool, changed);
        Fixture f(stored);
        WorkReviewActions actions(f.t.db(), u"ops"_s, u"ctx:ops:pay"_s);

        QVERIFY(actions.markItemDone({ u"it:1"_s, u"task"_s, u"Check invoice"_s, stored, u"high"_s, u"Remy"_s, {}, {} })
                == (changed ? WorkReviewOutcome::Changed : WorkReviewOutcome::AlreadyThere));
        QCOMPARE(f.scalar(u"SELECT status FROM work_item"_s), changed ? u"done"_s : stored);
        QCOMPARE(f.messages(),
                 changed ? QStringList { status(u"Marked work item done locally: Check invoice."_s) } : QStringList());
    }

    void memoryIsVerifiedOnlyWhileApproved()
    {
        Fixture f(u"proposed"_s);
        WorkReviewActions actions(f.t.db(), u"ops"_s, u"ctx:ops:pay"_s);
        WorkMemorySeed memory { u"mem:1"_s, u"fact"_s, u"Kim is paid monthly"_s, u"proposed"_s, u"s"_s };

        QVERIFY(actions.setMemoryStatus(memory, u"approved"_s) == WorkReviewOutcome::Changed);
        QCOMPARE(f.scalar(u"SELECT status || '|' || owner || '|' || verified_at FROM work_memory"_s),
                 u"approved|Remy|2025-01-31T09:05:00Z"_s);
        memory.status = u"approved"_s;
        QVERIFY(actions.setMemoryStatus(memory, u"rejected"_s) == WorkReviewOutcome::Changed);
        QCOMPARE(f.scalar(u"SELECT status || '|' || owner || '|' || verified_at FROM work_memory"_s),
                 u"rejected|Remy|"_s);
        QCOMPARE(f.messages(),
                 (QStringList { status(u"Approved memory proposal locally: Kim is paid monthly."_s),
                                status(u"Rejected memory proposal locally: Kim is paid monthly."_s) }));
    }

    // A second press on a row still on screen, or a press on a row another connection decided meanwhile, acts on
    // nothing: one write, one status message, and no verdict overturned.
    void staleRowsActOnNothing()
    {
        Fixture f(u"proposed"_s);
        WorkReviewActions actions(f.t.db(), u"ops"_s, u"ctx:ops:pay"_s);
        const WorkDecisionSeed shown { u"dec:1"_s, u"Pay Kim"_s, u"proposed"_s, u"money"_s, u"p"_s };
        QVERIFY(actions.setDecisionStatus(shown, u"approved"_s) == WorkReviewOutcome::Changed);
        QVERIFY(actions.setDecisionStatus(shown, u"approved"_s) == WorkReviewOutcome::Moved);
        QVERIFY(actions.setDecisionStatus(shown, u"rejected"_s) == WorkReviewOutcome::Moved);
        QCOMPARE(f.scalar(u"SELECT status FROM work_decision"_s), u"approved"_s);
        QCOMPARE(f.messages(),
                 QStringList { status(u"Approved decision locally: Pay Kim. No external action was executed."_s) });

        // Another writer moves the item and the memory entry after the rows were read.
        f.t.engineExec(u"UPDATE work_item SET status='cancelled'; UPDATE work_memory SET status='rejected';"_s);
        QVERIFY(actions.markItemDone({ u"it:1"_s, u"task"_s, u"Check invoice"_s, u"proposed"_s, {}, {}, {}, {} })
                == WorkReviewOutcome::Moved);
        QVERIFY(actions.setMemoryStatus({ u"mem:1"_s, u"fact"_s, u"Kim is paid monthly"_s, u"proposed"_s, {} },
                                        u"approved"_s)
                == WorkReviewOutcome::Moved);
        QCOMPARE(f.scalar(u"SELECT status FROM work_item"_s) + f.scalar(u"SELECT status FROM work_memory"_s),
                 u"cancelledrejected"_s);
        QCOMPARE(f.messages().size(), 1);
    }

    // A row another process removed changes nothing and posts no success message; a table that is not there is a
    // failure with its reason, not a row that is gone.
    void missingRowsAndTablesReportNothingDone()
    {
        Fixture f(u"proposed"_s);
        WorkReviewActions actions(f.t.db(), u"ops"_s, std::nullopt);
        QVERIFY(actions.setDecisionStatus({ u"dec:gone"_s, u"Gone"_s, u"proposed"_s, {}, {} }, u"approved"_s)
                == WorkReviewOutcome::NotFound);
        QVERIFY(actions.markItemDone({ u"it:gone"_s, {}, u"Gone"_s, u"open"_s, {}, {}, {}, {} })
                == WorkReviewOutcome::NotFound);
        QVERIFY(actions.setMemoryStatus({ u"mem:gone"_s, {}, u"Gone"_s, u"proposed"_s, {} }, u"rejected"_s)
                == WorkReviewOutcome::NotFound);
        QVERIFY(f.messages().isEmpty());

        f.t.engineExec(u"DROP TABLE work_decision; DROP TABLE work_item; DROP TABLE work_memory;"_s);
        QCOMPARE(actions.setDecisionStatus({ u"dec:1"_s, u"Pay Kim"_s, u"proposed"_s, {}, {} }, u"approved"_s).error(),
                 u"Deciding the decision failed: the work_decision table is missing"_s);
        QCOMPARE(actions.markItemDone({ u"it:1"_s, {}, u"Check invoice"_s, u"open"_s, {}, {}, {}, {} }).error(),
                 u"Changing the work item failed: the work_item table is missing"_s);
        QVERIFY(f.messages().isEmpty());
    }

    // While another program holds the write lock a review changes neither its row nor the chat and says the database
    // is busy; once the lock is free the same press makes both.
    void reviewUnderAnotherWritersLockChangesNothing_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("statusRead");
        QTest::addColumn<QString>("after");

        QTest::newRow("decision") << 0 << u"Deciding the decision"_s << u"SELECT status FROM work_decision"_s
                                  << u"approved"_s;
        QTest::newRow("item") << 1 << u"Changing the work item"_s << u"SELECT status FROM work_item"_s << u"done"_s;
        QTest::newRow("memory") << 2 << u"Changing the memory proposal"_s << u"SELECT status FROM work_memory"_s
                                << u"approved"_s;
    }

    void reviewUnderAnotherWritersLockChangesNothing()
    {
        QFETCH(int, action);
        QFETCH(QString, verb);
        QFETCH(QString, statusRead);
        QFETCH(QString, after);
        Fixture f(u"proposed"_s);
        f.t.db().setBusyTimeout(100);
        WorkReviewActions actions(f.t.db(), u"ops"_s, u"ctx:ops:pay"_s);
        const auto review = [&] {
            switch (action) {
            case 0:
                return actions.setDecisionStatus({ u"dec:1"_s, u"Pay Kim"_s, u"proposed"_s, {}, {} }, u"approved"_s);
            case 1:
                return actions.markItemDone({ u"it:1"_s, {}, u"Check invoice"_s, u"proposed"_s, {}, {}, {}, {} });
            default:
                return actions.setMemoryStatus({ u"mem:1"_s, {}, u"Kim is paid monthly"_s, u"proposed"_s, {} },
                                               u"approved"_s);
            }
        };
        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        QCOMPARE(review().error(), verb + u" failed: the database is busy (another program is writing)"_s);
        QVERIFY(f.t.engineExec(u"COMMIT;"_s));
        QCOMPARE(f.scalar(statusRead), u"proposed"_s);
        QVERIFY(f.messages().isEmpty());
        QCOMPARE(f.t.db().busyTimeout(), 100);

        QVERIFY(review() == WorkReviewOutcome::Changed);
        QCOMPARE(f.scalar(statusRead), after);
        QCOMPARE(f.messages().size(), 1);
    }

    void withoutAStoredContextTheMessageHasNoContext()
    {
        Fixture f(u"proposed"_s);
        WorkReviewActions actions(f.t.db(), u"ops"_s, std::nullopt);
        QVERIFY(actions.setDecisionStatus({ u"dec:1"_s, u"Pay Kim"_s, u"proposed"_s, {}, {} }, u"rejected"_s)
                == WorkReviewOutcome::Changed);
        QCOMPARE(f.messages(),
                 QStringList { u"<null>|Pavonet|system|status|Rejected decision locally: Pay Kim. No external action "
                               "was executed."_s });
    }
};

PAVONET_TEST_CLASS(TestWorkReviewActions)
} // namespace TestWorkReviewActionsFile
#include "TestWorkReviewActions.moc"
