#include "AI/AIRequestWatcher.h"
#include "AI/JexAI.h"

#include "AI/CLIChatService.h"
#include "db/KeptWrites.h"
#include "db/LocalDB.h"

#include "TestRegistry.h"
#include "doubles/FakeCodex.h"
#include "doubles/TempDatabase.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

constexpr qint64 minute = 60'000;

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

class TestAIRequestWatcher final : public QObject
{
    Q_OBJECT

    // No on-device model: the command-line assistant answers when the test installs one.
    const JexAI ai;

private:
    // The requester's side: another process inserts a row on its own connection.
    void request(TempDatabase& temp, const QString& id, const QString& prompt, qint64 createdAt,
                 const QString& claim = QString())
    {
        const QString columns = claim.isEmpty() ? QString() : u", status, claimed_at, claimed_by"_s;
        QVERIFY(temp.engineExec(u"INSERT INTO ai_requests (id, instructions, prompt, created_at"_s + columns
                                + u") VALUES ('"_s + id + u"', 'Be brief.', '"_s + prompt + u"', "_s
                                + QString::number(createdAt) + claim + u");"_s));
    }
    QString column(TempDatabase& temp, const QString& id, const QString& name)
    {
        return temp.engineScalar(u"SELECT %1 FROM ai_requests WHERE id='%2';"_s.arg(name, id)).value_or(u"<null>"_s);
    }

private slots:
    void requestTooOldAtStartIsExpired()
    {
        FakeCodex codex;
        TempDatabase temp;
        request(temp, u"old"_s, u"hello"_s, now() - 3 * minute);
        AIRequestWatcher watcher(temp.db(), ai);
        watcher.start();
        QCOMPARE(column(temp, u"old"_s, u"status"_s), u"error"_s);
        QCOMPARE(column(temp, u"old"_s, u"error"_s),
                 u"JexAI request expired before the app could complete it. Retry the request."_s);
        QTest::qWait(50);
        QVERIFY(codex.runs().isEmpty());
    }

    void fiveOldestPerPassAnsweredOneAfterAnother()
    {
        FakeCodex codex;
        codex.setMode(u"echo"_s);
        TempDatabase temp;
        for (int i = 1; i <= 6; ++i)
            request(temp, u"r%1"_s.arg(i), u"question %1"_s.arg(i), now() - 10'000 + i);
        AIRequestWatcher watcher(temp.db(), ai);
        QSignalSpy passes(&watcher, &AIRequestWatcher::passFinished);
        watcher.processPending();
        QVERIFY(watcher.isProcessing());
        // The first row is being answered: claimed by this process; the others still wait.
        QCOMPARE(column(temp, u"r1"_s, u"status"_s), u"processing"_s);
        QCOMPARE(column(temp, u"r1"_s, u"claimed_by"_s), watcher.claimOwner());
        QCOMPARE(column(temp, u"r2"_s, u"status"_s), u"pending"_s);
        watcher.processPending(); // a tick during the pass does nothing
        // Five tool runs one after another: slow under a sanitizer on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(passes.size(), 1, 60000);
        for (int i = 1; i <= 5; ++i) {
            QCOMPARE(column(temp, u"r%1"_s.arg(i), u"status"_s), u"done"_s);
            QCOMPARE(column(temp, u"r%1"_s.arg(i), u"response"_s), u"Be brief.\n\nquestion %1"_s.arg(i));
        }
        QCOMPARE(column(temp, u"r6"_s, u"status"_s), u"pending"_s);
        QCOMPARE(codex.runs().size(), 5);
        watcher.processPending();
        QTRY_COMPARE(passes.size(), 2);
        QCOMPARE(column(temp, u"r6"_s, u"status"_s), u"done"_s);
    }

    void rowThatExpiresDuringAnEarlierAnswerIsNotClaimed()
    {
        FakeCodex codex;
        codex.setMode(u"echo"_s);
        TempDatabase temp;
        qint64 clock = now();
        temp.db().setClock([&clock] { return clock; });
        request(temp, u"first"_s, u"one"_s, clock);
        request(temp, u"second"_s, u"two"_s, clock + 1);
        AIRequestWatcher watcher(temp.db(), ai);
        QSignalSpy passes(&watcher, &AIRequestWatcher::passFinished);
        watcher.processPending();
        QCOMPARE(column(temp, u"first"_s, u"status"_s), u"processing"_s);
        // The first answer takes longer than the second row may wait.
        clock += AIRequestWatcher::staleAfterMs + 1000;
        QTRY_COMPARE(passes.size(), 1);
        QCOMPARE(column(temp, u"first"_s, u"status"_s), u"done"_s);
        QCOMPARE(column(temp, u"second"_s, u"status"_s), u"error"_s);
        QCOMPARE(column(temp, u"second"_s, u"error"_s),
                 u"JexAI request expired before the app could complete it. Retry the request."_s);
        QCOMPARE(codex.runs().size(), 1);
    }

    // The answer arrives while another program writes: it is kept rather than lost (the row would expire), and
    // stored once the lock is free before the next row is taken.
    void answerUnderAHeldLockIsStoredWhenFree()
    {
        FakeCodex codex;
        codex.setMode(u"gate"_s);
        TempDatabase temp;
        temp.db().setBusyTimeout(100);
        request(temp, u"r1"_s, u"one"_s, now());
        AIRequestWatcher watcher(temp.db(), ai);
        QSignalSpy passes(&watcher, &AIRequestWatcher::passFinished);
        watcher.processPending();
        QTRY_COMPARE(codex.runs().size(), 1);
        QVERIFY(temp.engineExec(u"BEGIN IMMEDIATE;"_s));
        codex.openGate(u"one"_s);
        QTRY_COMPARE(temp.db().kept().pendingCount(), 1);
        QCOMPARE(column(temp, u"r1"_s, u"status"_s), u"processing"_s);
        QVERIFY(watcher.isProcessing());
        QVERIFY(temp.engineExec(u"COMMIT;"_s));
        QTRY_COMPARE(passes.size(), 1);
        QCOMPARE(column(temp, u"r1"_s, u"status"_s) + u"|"_s + column(temp, u"r1"_s, u"response"_s),
                 u"done|Be brief.\n\none"_s);
    }

    void failuresEndInTheRowsError_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("error");
        QTest::newRow("no back-end") << false << u"No JexAI backend available."_s;
        QTest::newRow("tool fails") << true << u"Codex CLI draft failed: exit 2"_s;
    }

    void failuresEndInTheRowsError()
    {
        QFETCH(bool, installed);
        QFETCH(QString, error);
        FakeCodex codex(installed);
        codex.setMode(u"fail"_s);
        if (installed)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"codex exec exit 2"_s));
        TempDatabase temp;
        request(temp, u"a"_s, u"hello"_s, now());
        AIRequestWatcher watcher(temp.db(), ai);
        QSignalSpy passes(&watcher, &AIRequestWatcher::passFinished);
        watcher.processPending();
        QTRY_COMPARE(passes.size(), 1);
        QCOMPARE(column(temp, u"a"_s, u"status"_s), u"error"_s);
        QCOMPARE(column(temp, u"a"_s, u"error"_s), error);
        QVERIFY(column(temp, u"a"_s, u"completed_at"_s) != u"<null>");
    }

    void crashedClaimIsReleasedThenExpiredAtStart()
    {
        FakeCodex codex;
        TempDatabase temp;
        request(temp, u"crashed"_s, u"hello"_s, now() - 3 * minute,
                u", 'processing', %1, 'Pavonet:1:EARLIER-RUN'"_s.arg(now() - 3 * minute));
        AIRequestWatcher watcher(temp.db(), ai);
        watcher.start();
        QTRY_COMPARE(column(temp, u"crashed"_s, u"status"_s), u"error"_s);
        QCOMPARE(column(temp, u"crashed"_s, u"claimed_by"_s), u"<null>"_s);
        QVERIFY(codex.runs().isEmpty());
    }

    void releasedClaimIsClaimedAgainInTheSamePass()
    {
        FakeCodex codex;
        TempDatabase temp;
        // Requested a minute ago; claimed long ago by a run that ended (claim times can come from another clock).
        request(temp, u"stuck"_s, u"hello"_s, now() - minute,
                u", 'processing', %1, 'Pavonet:1:EARLIER-RUN'"_s.arg(now() - 3 * minute));
        AIRequestWatcher watcher(temp.db(), ai);
        QSignalSpy passes(&watcher, &AIRequestWatcher::passFinished);
        watcher.processPending();
        QTRY_COMPARE(passes.size(), 1);
        QCOMPARE(column(temp, u"stuck"_s, u"status"_s), u"done"_s);
        QCOMPARE(column(temp, u"stuck"_s, u"claimed_by"_s), watcher.claimOwner());
    }

    void ownSlowClaimIsNotRequeued()
    {
        FakeCodex codex;
        TempDatabase temp;
        AIRequestWatcher watcher(temp.db(), ai);
        // A claim of this process older than the limit is an answer still in progress, not an abandoned one.
        request(temp, u"slow"_s, u"hello"_s, now() - minute,
                u", 'processing', %1, '%2'"_s.arg(now() - 3 * minute).arg(watcher.claimOwner()));
        watcher.start();
        QTest::qWait(100);
        QCOMPARE(column(temp, u"slow"_s, u"status"_s), u"processing"_s);
        QVERIFY(codex.runs().isEmpty());
    }

    void twoWatchersAnswerEachRowOnce()
    {
        FakeCodex codex;
        codex.setMode(u"echo"_s);
        TempDatabase temp;
        for (int i = 1; i <= 4; ++i)
            request(temp, u"r%1"_s.arg(i), u"q%1"_s.arg(i), now() + i);
        LocalDB second(temp.path(), LocalDB::Schema::Skip);
        AIRequestWatcher one(temp.db(), ai);
        AIRequestWatcher two(second, ai);
        one.processPending();
        two.processPending();
        QVERIFY(one.isProcessing() && two.isProcessing());
        QTRY_VERIFY(!one.isProcessing() && !two.isProcessing());
        QCOMPARE(temp.engineScalar(u"SELECT COUNT(*) FROM ai_requests WHERE status='done';"_s), u"4"_s);
        QCOMPARE(codex.runs().size(), 4);
    }
};

PAVONET_TEST_CLASS(TestAIRequestWatcher)
#include "TestAIRequestWatcher.moc"
