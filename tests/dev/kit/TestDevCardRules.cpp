#include "dev/kit/DevCardRules.h"

#include "TestRegistry.h"
#include "dev/DevTestTypes.h"

#include <QDateTime>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevCardRulesFixtures {
const qint64 now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

WorkItemRecord cardItem(const QString& kind, const QString& status, const QString& priority)
{
    WorkItemRecord record;
    record.kind = kind;
    record.status = status;
    record.priority = priority;
    return record;
}

DevBrowserSessionRow cardSession(const QString& status, const QString& error, const QString& url = QString(),
                                 const QString& capture = QString())
{
    DevBrowserSessionRow row;
    row.status = status;
    row.lastError = error;
    row.url = url;
    row.lastCapturePath = capture;
    return row;
}
} // namespace TestDevCardRulesFixtures

using namespace TestDevCardRulesFixtures;

class TestDevCardRules final : public QObject
{
    Q_OBJECT

private slots:
    void truncateCutsGraphemesAndTrimsBeforeTheDots_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits exactly") << u"abcdef"_s << 6 << u"abcdef"_s;
        QTest::newRow("one over") << u"abcdef"_s << 5 << u"abcde..."_s;
        QTest::newRow("blanks before the cut") << u"ab   cdef"_s << 5 << u"ab..."_s;
        QTest::newRow("only blanks kept") << u"  x"_s << 2 << u"..."_s;
        QTest::newRow("empty with zero") << QString() << 0 << QString();
        QTest::newRow("emoji family is one character") << u"👨‍👩‍👧ab"_s << 1 << u"👨‍👩‍👧..."_s;
        QTest::newRow("accent stays on its letter") << u"e\u0301tude"_s << 1 << u"e\u0301..."_s;
    }
    void truncateCutsGraphemesAndTrimsBeforeTheDots()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QTEST(DevCardRules::truncate(text, max), "expected");
    }

    void initialsTakeTwoSpaceSeparatedWords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three words") << u"ada byron lovelace"_s << u"AB"_s;
        QTest::newRow("extra spaces") << u"  ada   byron  "_s << u"AB"_s;
        QTest::newRow("empty") << QString() << u"U"_s;
        QTest::newRow("spaces only") << u"   "_s << u"U"_s;
        QTest::newRow("tab joins words") << u"ada\tbyron"_s << u"A"_s;
        QTest::newRow("sharp s upper-cases to two letters") << u"ßara"_s << u"SS"_s;
    }
    void initialsTakeTwoSpaceSeparatedWords()
    {
        QFETCH(QString, name);
        QTEST(DevCardRules::initials(name), "expected");
    }

    void relativeTimeOfTextFollowsTheTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << u"never"_s;
        QTest::newRow("not a date") << u"yesterday"_s << u"never"_s;
        QTest::newRow("no zone") << u"2026-03-01T11:59:00"_s << u"never"_s;
        QTest::newRow("59.9 s") << u"2026-03-01T11:59:00.100Z"_s << u"59s"_s;
        QTest::newRow("60 s") << u"2026-03-01T11:59:00Z"_s << u"1m"_s;
        QTest::newRow("3599 s") << u"2026-03-01T11:00:01Z"_s << u"59m"_s;
        QTest::newRow("3600 s") << u"2026-03-01T11:00:00Z"_s << u"1h"_s;
        QTest::newRow("a second short of a day") << u"2026-02-28T12:00:01Z"_s << u"23h"_s;
        QTest::newRow("a day") << u"2026-02-28T12:00:00Z"_s << u"1d"_s;
        QTest::newRow("future") << u"2026-03-01T12:00:10Z"_s << u"0s"_s;
        QTest::newRow("offset") << u"2026-03-01T13:58:00+02:00"_s << u"2m"_s;
    }
    void relativeTimeOfTextFollowsTheTable()
    {
        QFETCH(QString, text);
        QTEST(DevCardRules::relativeTime(text, now), "expected");
    }

    void formatStaleIsUnclamped_data()
    {
        QTest::addColumn<std::optional<qint64>>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << std::optional<qint64>() << u"never"_s;
        QTest::newRow("0") << std::optional<qint64>(0) << u"0s"_s;
        QTest::newRow("-5") << std::optional<qint64>(-5) << u"-5s"_s;
        QTest::newRow("59") << std::optional<qint64>(59) << u"59s"_s;
        QTest::newRow("60") << std::optional<qint64>(60) << u"1m"_s;
        QTest::newRow("3599") << std::optional<qint64>(3599) << u"59m"_s;
        QTest::newRow("3600") << std::optional<qint64>(3600) << u"1h"_s;
        QTest::newRow("86399") << std::optional<qint64>(86399) << u"23h"_s;
        QTest::newRow("86400") << std::optional<qint64>(86400) << u"1d"_s;
        QTest::newRow("two days") << std::optional<qint64>(172800) << u"2d"_s;
    }
    void formatStaleIsUnclamped()
    {
        QFETCH(std::optional<qint64>, seconds);
        QTEST(DevCardRules::formatStale(seconds), "expected");
    }

    void relativeTimeOfAMomentClampsTheFuture()
    {
        QCOMPARE(DevCardRules::relativeTime(now - 59900, now), u"59s"_s);
        QCOMPARE(DevCardRules::relativeTime(now - 125000, now), u"2m"_s);
        QCOMPARE(DevCardRules::relativeTime(now + 10000, now), u"0s"_s);
    }

    void updateColorMatchesTheWholeLowerCasedKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<unsigned>("expected");
        QTest::newRow("blocked") << u"blocked"_s << DevColors::danger;
        QTest::newRow("need") << u"need"_s << DevColors::danger;
        QTest::newRow("done") << u"done"_s << DevColors::done;
        QTest::newRow("Decision in capitals") << u"DeCiSiOn"_s << DevColors::decision;
        QTest::newRow("needs") << u"needs"_s << DevColors::warning;
        QTest::newRow("blank before done") << u" done"_s << DevColors::warning;
        QTest::newRow("empty") << QString() << DevColors::warning;
    }
    void updateColorMatchesTheWholeLowerCasedKind()
    {
        QFETCH(QString, kind);
        QTEST(DevCardRules::updateColor(kind), "expected");
    }

    void workItemToneRanksBlockedThenBugAndPriority_data()
    {
        QTest::addColumn<WorkItemRecord>("item");
        QTest::addColumn<DevTone>("expected");
        QTest::newRow("blocked bug") << cardItem(u"bug"_s, u"blocked"_s, u"high"_s) << DevTone::Danger;
        QTest::newRow("done bug") << cardItem(u"bug"_s, u"done"_s, u"normal"_s) << DevTone::Warning;
        QTest::newRow("done high task") << cardItem(u"task"_s, u"done"_s, u"high"_s) << DevTone::Warning;
        QTest::newRow("done normal task") << cardItem(u"task"_s, u"done"_s, u"normal"_s) << DevTone::Good;
        QTest::newRow("Blocked capitalised") << cardItem(u"task"_s, u"Blocked"_s, u"normal"_s) << DevTone::Neutral;
    }
    void workItemToneRanksBlockedThenBugAndPriority()
    {
        QFETCH(WorkItemRecord, item);
        QTEST(DevCardRules::workItemTone(item), "expected");
    }

    void taskCardTexts()
    {
        WorkItemRecord record;
        QCOMPARE(DevCardRules::taskSummary(record), u"No evidence attached yet."_s);
        QCOMPARE(DevCardRules::taskOrigin(record, WorkConsoleArea::Dev), u"DEV"_s);
        QCOMPARE(DevCardRules::taskOwner(record), u"unassigned"_s);
        QCOMPARE(DevCardRules::taskSource(record), u"manual"_s);
        record.module = u"dev"_s;
        QCOMPARE(DevCardRules::taskOrigin(record, WorkConsoleArea::Dev), u"dev"_s);
        // Line feeds alone become blanks: not empty, so no placeholder.
        record.summary = u"\n\n"_s;
        QCOMPARE(DevCardRules::taskSummary(record), u"  "_s);
        record.summary = QString(185, u'a') + u"    \nbbbbbbbbbb"_s;
        QCOMPARE(DevCardRules::taskSummary(record), QString(185, u'a') + u"..."_s);
    }

    void browserSessionToneAndBody_data()
    {
        QTest::addColumn<DevBrowserSessionRow>("row");
        QTest::addColumn<DevTone>("tone");
        QTest::addColumn<QString>("body");
        QTest::newRow("failed without error")
            << cardSession(u"failed"_s, QString()) << DevTone::Danger << u"No URL saved yet."_s;
        QTest::newRow("ready with error") << cardSession(u"ready"_s, u"boom\nagain"_s, u"http://a"_s) << DevTone::Danger
                                          << u"http://a\nError: boom\nagain"_s;
        QTest::newRow("captured") << cardSession(u"captured"_s, QString(), u"http://a"_s, u"/e/run-1"_s)
                                  << DevTone::Good << u"http://a\nEvidence: /e/run-1"_s;
        QTest::newRow("scanned") << cardSession(u"scanned"_s, QString()) << DevTone::Good << u"No URL saved yet."_s;
        QTest::newRow("empty status") << cardSession(QString(), QString()) << DevTone::Warning
                                      << u"No URL saved yet."_s;
        QTest::newRow("Ready capitalised")
            << cardSession(u"Ready"_s, QString()) << DevTone::Warning << u"No URL saved yet."_s;
    }
    void browserSessionToneAndBody()
    {
        QFETCH(DevBrowserSessionRow, row);
        QTEST(DevCardRules::browserSessionTone(row), "tone");
        QTEST(DevCardRules::browserSessionBody(row), "body");
    }

    // Fields read from NULL columns come as empty texts.
    void agentAndMemoryCardsLeaveNoEmptyPartBehind_data()
    {
        QTest::addColumn<bool>("agent");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QString>("meta");
        const QString none;
        QTest::newRow("agent whole") << true << u"Codex"_s << u"codex"_s << u"ready"_s << u"Codex"_s
                                     << u"codex \u00B7 ready"_s;
        QTest::newRow("agent without status") << true << u"Codex"_s << u"codex"_s << none << u"Codex"_s << u"codex"_s;
        QTest::newRow("agent without tool") << true << u"Codex"_s << none << u"running"_s << u"Codex"_s << u"running"_s;
        QTest::newRow("agent without name")
            << true << none << u"claude"_s << u"ready"_s << u"Unnamed agent"_s << u"claude \u00B7 ready"_s;
        QTest::newRow("agent all empty") << true << none << none << none << u"Unnamed agent"_s << none;
        QTest::newRow("memory whole") << false << u"fact"_s << u"proposed"_s << u"medium"_s << u"fact"_s
                                      << u"proposed \u00B7 medium"_s;
        QTest::newRow("memory without confidence")
            << false << u"fact"_s << u"approved"_s << none << u"fact"_s << u"approved"_s;
        QTest::newRow("memory without status") << false << u"gotcha"_s << none << u"high"_s << u"gotcha"_s << u"high"_s;
        QTest::newRow("memory without kind")
            << false << none << u"proposed"_s << u"low"_s << u"mem:7"_s << u"proposed \u00B7 low"_s;
        QTest::newRow("memory all empty") << false << none << none << none << u"mem:7"_s << none;
    }
    void agentAndMemoryCardsLeaveNoEmptyPartBehind()
    {
        QFETCH(bool, agent);
        QFETCH(QString, title);
        QFETCH(QString, first);
        QFETCH(QString, second);
        if (agent) {
            WorkAgentRecord record;
            record.id = u"agent:7"_s;
            record.name = title;
            record.tool = first;
            record.status = second;
            QTEST(record.displayName(), "shownTitle");
            QTEST(DevCardRules::agentMeta(record), "meta");
        } else {
            WorkMemoryRecord record;
            record.id = u"mem:7"_s;
            record.kind = title;
            record.status = first;
            record.confidence = second;
            QTEST(DevCardRules::memoryTitle(record), "shownTitle");
            QTEST(DevCardRules::memoryMeta(record), "meta");
        }
    }

    void browserSessionActionLine()
    {
        DevBrowserSessionRow row = cardSession(u"ready"_s, QString(80, u'e') + u"\nmore"_s, QString(), u"/a/b/run-7"_s);
        row.engine = QString();
        QCOMPARE(DevCardRules::browserSessionMeta(row), u" \u00B7 ready"_s);
        QCOMPARE(DevCardRules::evidenceFolderLabel(row.lastCapturePath), u"run-7"_s);
        QCOMPARE(DevCardRules::evidenceFolderLabel(u"/a/b/"_s), u"/a/b/"_s);
        QCOMPARE(DevCardRules::browserSessionErrorLine(row), QString(72, u'e') + u"..."_s);
    }
};

PAVONET_TEST_CLASS(TestDevCardRules)
#include "TestDevCardRules.moc"
