#include "TestRegistry.h"
#include "inbox/thread/IncrementalThreadBuilder.h"
#include "inbox/thread/ThreadBuilder.h"

#include <QLocale>
#include <QTimeZone>
#include <QtTest>

#include <ctime>

namespace {
// One row per token: "id dir sender yyyy-MM-dd HH:mm:ss[.zzz]" in the given zone; "~" stands for an empty sender.
QList<UnifiedMsgRow> rowsIn(const char* zone, const QStringList& lines)
{
    const QTimeZone tz(zone);
    QList<UnifiedMsgRow> rows;
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        UnifiedMsgRow row;
        row.id = parts.at(0);
        row.direction = parts.at(1);
        row.sender = parts.at(2) == QLatin1String("~") ? QString() : parts.at(2);
        const QString when = parts.at(3) + QLatin1Char(' ') + parts.at(4);
        QDateTime local = QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!local.isValid())
            local = QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        row.ts = QDateTime(local.date(), local.time(), tz).toMSecsSinceEpoch();
        row.platform = QStringLiteral("WHATSAPP");
        row.body = QStringLiteral("text of ") + row.id;
        rows << row;
    }
    return rows;
}

// "d:<label>" for a separator; "<id>" with " g" when grouped and " t" when it shows its time.
QStringList describe(const QList<ThreadItem>& items)
{
    QStringList out;
    for (const ThreadItem& item : items) {
        if (item.isDate()) {
            out << item.identity();
            continue;
        }
        QString line = item.msg().row.id;
        if (item.msg().grouped)
            line += QStringLiteral(" g");
        if (item.msg().showTime)
            line += QStringLiteral(" t");
        out << line;
    }
    return out;
}

UnifiedMsgRow media(const QString& type, const QString& body, std::optional<QString> path = std::nullopt)
{
    UnifiedMsgRow row;
    row.id = QStringLiteral("m");
    row.body = body;
    row.mediaType = type;
    row.mediaPath = std::move(path);
    return row;
}

// A busy day: messages every 40 s from alternating senders in runs, across several local days.
QList<UnifiedMsgRow> busyThread(int count, qint64 startTs)
{
    QList<UnifiedMsgRow> rows;
    for (int i = 0; i < count; ++i) {
        UnifiedMsgRow row;
        row.id = QStringLiteral("wa:msg:%1").arg(i);
        row.direction = (i / 3) % 2 ? QStringLiteral("OUT") : QStringLiteral("IN");
        row.sender = row.direction == QLatin1String("IN") ? QStringLiteral("123@s.whatsapp.net") : QString();
        row.ts = startTs + qint64(i) * 40'000 + (i % 7 == 0 ? 200'000 : 0) + qint64(i / 50) * 3'600'000 * 5;
        row.body = QStringLiteral("message %1").arg(i);
        row.platform = QStringLiteral("WHATSAPP");
        rows << row;
    }
    return rows;
}
} // namespace

class TestThreadBuilder final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_oldTz = qgetenv("TZ");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void cleanupTestCase()
    {
        if (m_oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_oldTz);
        tzset();
        QLocale::setDefault(QLocale::c());
    }

    void buildsDaysAndRuns_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("expected");

        const QByteArray ny("America/New_York");
        QTest::newRow("empty") << ny << QStringList() << QStringList();
        QTest::newRow("one row: a separator, not grouped, shows its time")
            << ny << QStringList { "a IN x 2026-03-05 10:00:00" } << QStringList { "d:Mar 5, 2026", "a t" };
        QTest::newRow("equal times from one sender form a run")
            << ny << QStringList { "a IN x 2026-03-05 10:00:00", "b IN x 2026-03-05 10:00:00" }
            << QStringList { "d:Mar 5, 2026", "a", "b g t" };
        QTest::newRow("179999 ms apart continue the run")
            << ny << QStringList { "a OUT ~ 2026-03-05 10:00:00.000", "b OUT ~ 2026-03-05 10:02:59.999" }
            << QStringList { "d:Mar 5, 2026", "a", "b g t" };
        QTest::newRow("180000 ms apart start a new run")
            << ny << QStringList { "a OUT ~ 2026-03-05 10:00:00", "b OUT ~ 2026-03-05 10:03:00" }
            << QStringList { "d:Mar 5, 2026", "a t", "b t" };
        QTest::newRow("same sender text, other direction")
            << ny << QStringList { "a IN x 2026-03-05 10:00:00", "b OUT x 2026-03-05 10:00:10" }
            << QStringList { "d:Mar 5, 2026", "a t", "b t" };
        QTest::newRow("other sender in a group")
            << ny << QStringList { "a IN x 2026-03-05 10:00:00", "b IN y 2026-03-05 10:00:10" }
            << QStringList { "d:Mar 5, 2026", "a t", "b t" };
        // 30 s apart around local midnight: a new day and no grouping, yet the first one hides its time because the
        // test for the next row ignores the day.
        QTest::newRow("across local midnight in New York")
            << ny << QStringList { "a IN x 2026-03-05 23:59:45", "b IN x 2026-03-06 00:00:15" }
            << QStringList { "d:Mar 5, 2026", "a", "d:Mar 6, 2026", "b t" };
        // The same two moments are mid-afternoon of one day in Tokyo.
        QTest::newRow("the same moments in Tokyo share a day")
            << QByteArray("Asia/Tokyo") << QStringList { "a IN x 2026-03-06 13:59:45", "b IN x 2026-03-06 14:00:15" }
            << QStringList { "d:Mar 6, 2026", "a", "b g t" };
        QTest::newRow("the day of a daylight-saving change is one day")
            << ny << QStringList { "a IN x 2026-03-08 00:30:00", "b IN x 2026-03-08 23:30:00" }
            << QStringList { "d:Mar 8, 2026", "a t", "b t" };
        QTest::newRow("an earlier time on the same day continues the run")
            << ny << QStringList { "a IN x 2026-03-05 10:05:00", "b IN x 2026-03-05 10:00:00" }
            << QStringList { "d:Mar 5, 2026", "a", "b g t" };
        QTest::newRow("out of order across days repeats a day label")
            << ny
            << QStringList { "a IN x 2026-03-05 10:00:00", "b IN x 2026-03-06 10:00:00", "c IN y 2026-03-05 11:00:00" }
            << QStringList { "d:Mar 5, 2026", "a t", "d:Mar 6, 2026", "b t", "d:Mar 5, 2026", "c t" };
    }

    void buildsDaysAndRuns()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, expected);
        qputenv("TZ", zone);
        tzset();
        const QList<UnifiedMsgRow> input = rowsIn(zone.constData(), rows);
        QCOMPARE(describe(ThreadBuilder::build(input)), expected);
        IncrementalThreadBuilder builder;
        QCOMPARE(describe(builder.update(input)), expected);
    }

    void runsSpanChannelsAndCompareTextCanonically()
    {
        qputenv("TZ", "UTC");
        tzset();
        QList<UnifiedMsgRow> rows = rowsIn(
            "UTC", { "a IN x 2026-03-05 10:00:00", "b IN x 2026-03-05 10:00:05", "c IN x 2026-03-05 10:00:10" });
        rows[1].platform = QStringLiteral("TELEGRAM");
        rows[1].mediaType = QStringLiteral("image");
        // "José" composed, then with a combining acute accent.
        rows[0].sender = QStringLiteral("Jos\u00e9");
        rows[1].sender = QStringLiteral("Jose\u0301");
        rows[2].sender = QStringLiteral("Jos\u00e9");
        QCOMPARE(describe(ThreadBuilder::build(rows)), (QStringList { "d:Mar 5, 2026", "a", "b g", "c g t" }));
        QVERIFY(ThreadBuilder::sameText(QStringLiteral("\u1e69"), QStringLiteral("s\u0323\u0307")));
        QVERIFY(!ThreadBuilder::sameText(QStringLiteral("Jose"), QStringLiteral("jose")));
        QVERIFY(!ThreadBuilder::sameText(QStringLiteral("x "), QStringLiteral("x")));
    }

    void incrementalBuildMatchesFullBuild()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        const QList<UnifiedMsgRow> all = busyThread(1200, 1'767'225'600'000);
        IncrementalThreadBuilder builder;
        QList<UnifiedMsgRow> window = all.mid(0, 1000);
        QCOMPARE(builder.update(window), ThreadBuilder::build(window));
        QCOMPARE(builder.lastPass(), IncrementalThreadBuilder::Pass::Full);

        // One new message while the newest-1000 window slides: the oldest row leaves, often in the middle of its day
        // or its run.
        for (int next = 1000; next < 1200; ++next) {
            window.removeFirst();
            window.append(all.at(next));
            QCOMPARE(builder.update(window), ThreadBuilder::build(window));
            QCOMPARE(builder.lastPass(), IncrementalThreadBuilder::Pass::Incremental);
        }

        // A plain append, and a reaction on a kept message, are taken over without a full build.
        window.append(busyThread(1201, 1'767'225'600'000).last());
        window.last().id = QStringLiteral("appended");
        window.last().ts = window.at(window.size() - 2).ts + 1000;
        QCOMPARE(builder.update(window), ThreadBuilder::build(window));
        QCOMPARE(builder.lastPass(), IncrementalThreadBuilder::Pass::Incremental);
        window[500].reaction = QStringLiteral("\U0001F44D");
        window[501].audioTranscript = QStringLiteral("hello");
        QCOMPARE(builder.update(window), ThreadBuilder::build(window));
        QCOMPARE(builder.lastPass(), IncrementalThreadBuilder::Pass::Incremental);

        // A change that moves a message in its run, older messages arriving at the front, and a removed message
        // build from scratch.
        window[700].sender = QStringLiteral("someone else");
        QCOMPARE(builder.update(window), ThreadBuilder::build(window));
        QCOMPARE(builder.lastPass(), IncrementalThreadBuilder::Pass::Full);
        window.prepend(all.at(0));
        QCOMPARE(builder.update(window), ThreadBuilder::build(window));
        QCOMPARE(builder.lastPass(), IncrementalThreadBuilder::Pass::Full);
        window.removeAt(300);
        QCOMPARE(builder.update(window), ThreadBuilder::build(window));
        QCOMPARE(builder.lastPass(), IncrementalThreadBuilder::Pass::Full);

        // Another time zone moves the day boundaries: the kept labels are not reused.
        qputenv("TZ", "Pacific/Auckland");
        tzset();
        window.append(all.at(1199));
        window.last().id = QStringLiteral("after the move");
        window.last().ts = window.at(window.size() - 2).ts + 1000;
        QCOMPARE(builder.update(window), ThreadBuilder::build(window));
        QCOMPARE(builder.lastPass(), IncrementalThreadBuilder::Pass::Full);

        QCOMPARE(builder.update({}), QList<ThreadItem>());
    }

    void mediaTitles_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        const QString none;
        QTest::newRow("marker between blanks") << "document"
                                               << "  [Document]   report.pdf " << none << "report.pdf";
        QTest::newRow("marker alone, file name from the path") << "document"
                                                               << "[Document]"
                                                               << "/media/acc/2026/contract v2.pdf"
                                                               << "contract v2.pdf";
        QTest::newRow("only one marker is removed") << "video"
                                                    << "[Video][Image] clip" << none << "[Image] clip";
        QTest::newRow("markers are case-sensitive") << "image"
                                                    << "[image] cat" << none << "[image] cat";
        QTest::newRow("missing picture without text or path") << "image"
                                                              << "[Image]" << none << "Image";
        QTest::newRow("voice message") << "AUDIO"
                                       << " " << none << "Voice message";
        QTest::newRow("gif") << "gif"
                             << "" << none << "GIF";
        QTest::newRow("sticker") << "Sticker"
                                 << "[Sticker]" << none << "Sticker";
        QTest::newRow("unknown type") << "location"
                                      << "" << none << "Media";
        // Trimming works on whole characters: an emoji with its skin tone and a letter with a combining accent at
        // the ends stay whole, and so does a line separator inside.
        QTest::newRow("emoji and combining marks at the ends")
            << "image"
            << "\n[Image]\u00a0\U0001F44D\U0001F3FD caf\u0065\u0301\u2003" << none
            << "\U0001F44D\U0001F3FD caf\u0065\u0301";
        QTest::newRow("file name from a path with a trailing slash and an emoji") << "document"
                                                                                  << ""
                                                                                  << "/media/\U0001F600 notes.txt/"
                                                                                  << "\U0001F600 notes.txt";
    }

    void mediaTitles()
    {
        QFETCH(QString, type);
        QFETCH(QString, body);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const UnifiedMsgRow row = media(type, body, path.isEmpty() ? std::nullopt : std::optional<QString>(path));
        QCOMPARE(ThreadBuilder::mediaTitle(row), expected);
    }

    void readableTextCollapsesWhiteSpace_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("expected");

        QTest::newRow("two words, two line breaks and two blanks") << ""
                                                                   << "hello\n\n  world"
                                                                   << ""
                                                                   << "hello world";
        QTest::newRow("tabs, no-break and ideographic spaces at the ends")
            << ""
            << "\t\u00a0 \u1100\u1161 \U0001F468\u200D\U0001F469 \u3000"
            << ""
            << "\u1100\u1161 \U0001F468\u200D\U0001F469";
        QTest::newRow("voice message reads its transcript") << "audio"
                                                            << "[Audio]"
                                                            << "  one\n two  "
                                                            << "one two";
        QTest::newRow("voice message without transcript is empty") << "audio"
                                                                   << "[Audio]"
                                                                   << ""
                                                                   << "";
        QTest::newRow("the type must be exactly audio") << "Audio"
                                                        << "[Audio] x"
                                                        << "t"
                                                        << "[Audio] x";
    }

    void readableTextCollapsesWhiteSpace()
    {
        QFETCH(QString, type);
        QFETCH(QString, body);
        QFETCH(QString, transcript);
        QFETCH(QString, expected);
        UnifiedMsgRow row = media(type, body);
        if (type.isEmpty())
            row.mediaType.reset();
        if (!transcript.isEmpty())
            row.audioTranscript = transcript;
        QCOMPARE(ThreadBuilder::readableText(row), expected);
    }

private:
    QByteArray m_oldTz;
};

PAVONET_TEST_CLASS(TestThreadBuilder)
#include "TestThreadBuilder.moc"
