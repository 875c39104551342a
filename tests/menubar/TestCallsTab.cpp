#include "menubar/CallsTab.h"

#include "TestRegistry.h"
#include "calendar/CallRecorder.h"
#include "db/CallRuleQueries.h"
#include "doubles/TempDatabase.h"
#include "menubar/CallsTabController.h"
#include "menubar/DrawnRows.h"
#include "menubar/IdleCallStatus.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/ProposalController.h"

#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace TestCallsTabFile {
namespace {
using namespace Qt::StringLiterals;

QStringList texts(QWidget* parent, const QString& name)
{
    QStringList list;
    for (QLabel* label : parent->findChildren<QLabel*>(name))
        list << label->text();
    return list;
}
} // namespace

class TestCallsTab final : public QObject
{
    Q_OBJECT

private slots:
    void elapsedTimesAreWholeMinutesAndSeconds_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << u"00:00"_s;
        QTest::newRow("under a second") << 0.999 << u"00:00"_s;
        QTest::newRow("75.9 s") << 75.9 << u"01:15"_s;
        QTest::newRow("3 min 7.4 s") << 187.4 << u"03:07"_s;
        QTest::newRow("an hour") << 3600.0 << u"60:00"_s;
        QTest::newRow("two hours") << 7200.0 << u"120:00"_s;
        QTest::newRow("minutes not folded into hours") << 3725.0 << u"62:05"_s;
        QTest::newRow("negative") << -5.0 << u"00:00"_s;
        QTest::newRow("not a number") << std::nan("") << u"00:00"_s;
    }

    void elapsedTimesAreWholeMinutesAndSeconds()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(CallsTabController::formatElapsed(seconds), text);
    }

    void phaseFailureNeedsAttention()
    {
        QCOMPARE(CallsTabController::phaseText(CallStatusSource::Phase::Failed), u"Needs attention"_s);
        QCOMPARE(CallsTabController::phaseText(CallStatusSource::Phase::Idle), u"Idle"_s);
    }

    void autoRecordRuleIsReadFromTheDatabase()
    {
        TempDatabase database;
        IdleCallStatus status(&database.db());
        QVERIFY(!status.autoRecordEnabled());
        QCOMPARE(status.autoRecordStatus(), u"Auto-record is off."_s);
        // The first read creates the workspace's rule, disabled; the user turns it on.
        CallRuleQueries(database.db()).fetchCallRecordingRule();
        database.engineExec(u"UPDATE call_recording_rule SET enabled=1"_s);
        QSignalSpy changed(&status, &CallStatusSource::changed);
        status.refresh();
        QVERIFY(changed.wait(TestWait::timeoutMs));
        QVERIFY(status.autoRecordEnabled());
    }

    void tabListsSixNewestCallsWithStatusAndProposals()
    {
        TempDatabase database;
        const QString ws = database.db().activeWorkspaceId();
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 today = now.toMSecsSinceEpoch();
        const qint64 yesterday = now.addDays(-1).toMSecsSinceEpoch();
        // Eight recordings: the newest still running, one failed with an error, one with summary and error.
        for (int i = 0; i < 8; ++i) {
            const qint64 started = (i == 0 ? today : yesterday) - i * 1000;
            const QString duration = i == 0 ? u"NULL"_s : i == 1 ? u"999"_s : u"187400"_s;
            const QString status = i == 1 ? u"failed"_s : i == 0 ? u"recording"_s : u"ready"_s;
            database.engineExec(u"INSERT INTO call_recording(id, workspace_id, title, started_at, duration_ms, "
                                "capture_mode, processing_status, processing_error, created_at, updated_at) VALUES"
                                "('c%1', '%2', 'Call %1', %3, %4, 'mic_only', '%5', %6, 1, 1);"_s.arg(i)
                                    .arg(ws)
                                    .arg(started)
                                    .arg(duration, status, i == 1 || i == 2 ? u"'mic lost'"_s : u"NULL"_s));
        }
        database.engineExec(u"INSERT INTO call_summary(id, workspace_id, call_id, summary, created_at, updated_at) "
                            "VALUES('csum:c2', '%1', 'c2', 'Pricing agreed', 1, 1);"_s.arg(ws));
        CallRecorder calls;
        calls.setDb(&database.db());
        calls.refresh();
        QSettings().setValue(IdleCallStatus::systemAudioKey, true);
        IdleCallStatus status(&database.db());
        MenuBarPanelState state;
        state.setNow(now);
        CallsTabController controller(&calls, &status);
        ProposalController proposals(&calls, state);
        CallsTab tab(&controller, &proposals, state);

        QCOMPARE(texts(&tab, u"cardAccessory"_s), (QStringList { u"Idle"_s, u"8"_s, u"0 pending"_s }));
        const QList<QPointer<QWidget>> entries = drawnRows(&tab, u"callEntry"_s);
        QCOMPARE(entries.size(), 6);
        const QStringList details = texts(&tab, u"callDetail"_s);
        QCOMPARE(details.at(0), CallsTabController::formatDate(today, now) + u" \u00B7 recording \u00B7 mic_only"_s);
        QVERIFY(!details.at(0).contains(QLocale().toString(now.date(), QLocale::ShortFormat)));
        QVERIFY(details.at(1).contains(u" \u00B7 00:00 \u00B7 "_s));
        QVERIFY(details.at(1).startsWith(QLocale().toString(now.addDays(-1).date(), QLocale::ShortFormat)));
        QVERIFY(details.at(2).contains(u" \u00B7 03:07 \u00B7 "_s));
        QCOMPARE(tab.findChildren<QLabel*>(u"alertPill"_s).size(), 1);
        QCOMPARE(tab.findChildren<QLabel*>(u"alertPill"_s).constFirst()->text(), u"failed"_s);
        // The summary wins over the error; an error alone shows.
        QStringList entryTwo;
        for (QLabel* label : entries.at(2)->findChildren<QLabel*>())
            entryTwo << label->text();
        QVERIFY(entryTwo.contains(u"Pricing agreed"_s));
        QVERIFY(!entryTwo.contains(u"mic lost"_s));
        QStringList entryOne;
        for (QLabel* label : entries.at(1)->findChildren<QLabel*>())
            entryOne << label->text();
        QVERIFY(entryOne.contains(u"mic lost"_s));
        QVERIFY(texts(&tab, u"emptyText"_s).contains(u"No pending call CRM proposals."_s));

        // A read that brings the same calls, and a tick, keep every row; a changed call draws only its own again.
        const QList<QPointer<QWidget>> states = drawnRows(&tab, u"statusRow"_s);
        QCOMPARE(states.size(), 4);
        calls.refresh();
        state.setNow(now.addMSecs(1));
        tab.refresh();
        QCoreApplication::processEvents();
        QCOMPARE(drawnRows(&tab, u"callEntry"_s), entries);
        QCOMPARE(drawnRows(&tab, u"statusRow"_s), states);
        database.engineExec(u"UPDATE call_recording SET title='Renamed' WHERE id='c3'"_s);
        calls.refresh();
        QTRY_VERIFY(!entries.at(3));
        const QList<QPointer<QWidget>> after = drawnRows(&tab, u"callEntry"_s);
        QCOMPARE(after.size(), 6);
        for (int i : { 0, 1, 2, 4, 5 })
            QCOMPARE(after.at(i), entries.at(i));
        QVERIFY(texts(after.at(3), QString()).contains(u"Renamed"_s));
        QCOMPARE(drawnRows(&tab, u"statusRow"_s), states);
        QVERIFY(status.systemAudioEnabled());
        QSettings().remove(IdleCallStatus::systemAudioKey);
    }
};

PAVONET_TEST_CLASS(TestCallsTab)
} // namespace TestCallsTabFile
#include "TestCallsTab.moc"
