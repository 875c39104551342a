#include "settings/SyncHealthText.h"

#include "TestRegistry.h"

#include <QDateTime>
#include <QLocale>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

SyncHealthRow row(const QString& status, const QString& counts, qint64 cursor = 0, const QString& error = {})
{
    SyncHealthRow health;
    health.source = u"inbox"_s;
    health.status = status;
    health.countsJson = counts;
    health.cursor = cursor;
    health.lastError = error;
    return health;
}
} // namespace

class TestSyncHealthText final : public QObject
{
    Q_OBJECT

private slots:
    void countsSummaryKeepsCountersInCodePointOrder_data()
    {
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("summary");
        QTest::newRow("sorted by code point, Boolean left out")
            << u"{\"b\":2,\"a\":1,\"Z\":5,\"flag\":true}"_s << u"Z 5 · a 1 · b 2"_s;
        QTest::newRow("route keys left out")
            << u"{\"pulled\":3,\"capability\":\"Pull\",\"target\":\"web\",\"paths\":[\"/a\"],\"httpStatus\":200,"
               "\"requiresOnlineDevice\":true,\"direction\":\"in\",\"ackPaths\":[],\"executionTarget\":\"local-mac\","
               "\"lastEndpoint\":\"/x\",\"path\":\"/y\"}"_s
            << u"pulled 3"_s;
        QTest::newRow("shortest decimals and strings without quotes")
            << u"{\"ratio\":2.5,\"big\":12.0,\"mode\":\"fast\"}"_s << u"big 12 · mode fast · ratio 2.5"_s;
        QTest::newRow("lists, objects and null as compact JSON")
            << u"{\"ids\":[1,2],\"more\":{\"x\":1},\"none\":null}"_s << u"ids [1,2] · more {\"x\":1} · none null"_s;
        QTest::newRow("not JSON") << u"{oops"_s << QString();
        QTest::newRow("JSON that is not an object") << u"[1,2]"_s << QString();
        QTest::newRow("empty object") << u"{}"_s << QString();
    }

    void countsSummaryKeepsCountersInCodePointOrder()
    {
        QFETCH(QString, counts);
        QFETCH(QString, summary);
        QCOMPARE(SyncHealthText::countsSummary(counts), summary);
    }

    void detailFollowsErrorCapabilityCountsAndTarget_data()
    {
        QTest::addColumn<SyncHealthRow>("health");
        QTest::addColumn<QString>("detail");
        QTest::newRow("error with capability replaces everything")
            << row(u"error"_s, u"{\"capability\":\"Pull\",\"pulled\":3}"_s, 7, u"HTTP 500"_s) << u"Pull · HTTP 500"_s;
        QTest::newRow("error alone") << row(u"ok"_s, u"{\"pulled\":3}"_s, 7, u"boom"_s) << u"boom"_s;
        QTest::newRow("nothing: status alone") << row(u"ok"_s, u"{}"_s) << u"ok"_s;
        QTest::newRow("nothing but a cursor") << row(u"ok"_s, u"{}"_s, 42) << u"ok · cursor 42"_s;
        QTest::newRow("target left out after two parts")
            << row(u"ok"_s, u"{\"capability\":\"Pull\",\"pulled\":3,\"target\":\"web\"}"_s)
            << u"ok · Pull · pulled 3"_s;
        QTest::newRow("target after one part")
            << row(u"ok"_s, u"{\"pulled\":3,\"target\":\"web\"}"_s) << u"ok · pulled 3 · web"_s;
        QTest::newRow("online device needed") << row(u"waiting_for_web"_s, u"{\"requiresOnlineDevice\":true}"_s)
                                              << u"waiting_for_web · requires computer online"_s;
        QTest::newRow("unparsable counts keep status and cursor") << row(u"ok"_s, u"nope"_s, 3) << u"ok · cursor 3"_s;
    }

    void detailFollowsErrorCapabilityCountsAndTarget()
    {
        QFETCH(SyncHealthRow, health);
        QFETCH(QString, detail);
        QCOMPARE(SyncHealthText::detail(health), detail);
    }

    void routeSummaryPrefersLastEndpointThenPathThenPaths_data()
    {
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("route");
        QTest::newRow("last endpoint") << u"{\"lastEndpoint\":\"/a\",\"path\":\"/b\"}"_s << u"endpoint /a"_s;
        QTest::newRow("empty last endpoint falls to path")
            << u"{\"lastEndpoint\":\"\",\"path\":\"/b\"}"_s << u"endpoint /b"_s;
        QTest::newRow("one path") << u"{\"paths\":[\"/p\"]}"_s << u"endpoint /p"_s;
        QTest::newRow("three paths") << u"{\"paths\":[\"/p\",\"/q\",\"/r\"]}"_s << u"fallbacks 3: /p · /q · /r"_s;
        QTest::newRow("no paths") << u"{\"paths\":[]}"_s << QString();
        QTest::newRow("paths that are not all strings") << u"{\"paths\":[\"/p\",2]}"_s << QString();
        QTest::newRow("nothing") << u"{\"pulled\":1}"_s << QString();
    }

    void routeSummaryPrefersLastEndpointThenPathThenPaths()
    {
        QFETCH(QString, counts);
        QFETCH(QString, route);
        QCOMPARE(SyncHealthText::routeSummary(row(u"ok"_s, counts)), route);
    }

    void labelsAndTonesCompareExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("tone");
        using Tone = SyncHealthText::Tone;
        QTest::newRow("ok") << u"ok"_s << u"Ok"_s << int(Tone::Ok);
        QTest::newRow("running") << u"running"_s << u"Running"_s << int(Tone::Running);
        QTest::newRow("waiting") << u"waiting_for_web"_s << u"Waiting_for_web"_s << int(Tone::Quiet);
        QTest::newRow("skipped") << u"skipped"_s << u"Skipped"_s << int(Tone::Quiet);
        QTest::newRow("upper-case OK is a failure") << u"OK"_s << u"Ok"_s << int(Tone::Failed);
        QTest::newRow("error") << u"error"_s << u"Error"_s << int(Tone::Failed);
        QTest::newRow("known source") << u"pavonet_ingest"_s << u"Local WhatsApp push"_s << int(Tone::Failed);
        QTest::newRow("unknown source, two words") << u"web PULL"_s << u"Web Pull"_s << int(Tone::Failed);
    }

    void labelsAndTonesCompareExactly()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(int, tone);
        QCOMPARE(SyncHealthText::sourceLabel(text), label);
        QCOMPARE(int(SyncHealthText::statusTone(text)), tone);
    }

    // A run that ended "ok" but left an error is a warning, never shown as a success.
    void anOkRunWithAnErrorIsAWarning()
    {
        using Tone = SyncHealthText::Tone;
        QCOMPARE(SyncHealthText::rowTone(row(u"ok"_s, u"{}"_s)), Tone::Ok);
        QCOMPARE(SyncHealthText::rowTone(row(u"ok"_s, u"{}"_s, 0, u"web unreachable; will retry"_s)), Tone::Warning);
        QCOMPARE(SyncHealthText::rowTone(row(u"error"_s, u"{}"_s, 0, u"refused"_s)), Tone::Failed);
    }

    void cursorAndEngineLinesSayNeverUntilSet()
    {
        const qint64 now = 1'700'000'000'000;
        QCOMPARE(SyncHealthText::inboxCursorTitle(std::nullopt, now), u"Inbox cursor: never"_s);
        QCOMPARE(SyncHealthText::inboxCursorDetail(std::nullopt), u"No sync:inbox cursor yet"_s);
        const SyncStateCursorRow future { u"sync:inbox"_s, now + 60'000, 0 };
        QCOMPARE(SyncHealthText::inboxCursorTitle(future, now), u"Inbox cursor: just now"_s);
        QCOMPARE(SyncHealthText::inboxCursorDetail(future),
                 u"sync:inbox last_pulled "_s + QString::number(now + 60'000));

        QCOMPARE(SyncHealthText::engineTitle({}), u"Engine "_s);
        QCOMPARE(SyncHealthText::engineDetail({}), u"started never"_s);
        const EngineInfoRow info { u"1.2"_s, u"abc123"_s, now, 0 };
        QCOMPARE(SyncHealthText::engineDetail(info), u"git abc123 · started "_s + SyncHealthText::timeOfDay(now));

        // Times of day are hours and minutes, also in the C locale of a session without LANG.
        const QLocale previous;
        QLocale::setDefault(QLocale::c());
        const QString time = SyncHealthText::timeOfDay(now);
        QLocale::setDefault(previous);
        QCOMPARE(time, QDateTime::fromMSecsSinceEpoch(now).toString(u"HH:mm"_s));
    }
};

PAVONET_TEST_CLASS(TestSyncHealthText)
#include "TestSyncHealthText.moc"
