#include "menubar/MenuBarStatus.h"

#include "TestRegistry.h"
#include "db/DraftRows.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

const MenuBarNextMeeting standup { u"5m"_s, u"Standup \u00B7 Ann"_s, u"Standup in 5 minutes"_s, u"Daily standup"_s };

// Each named flag switches one source of the line on.
MenuBarStatus status(const QString& flags, int pending = 0)
{
    MenuBarStatus status;
    status.isRecording = flags.contains(u"rec"_s);
    status.activeTitle = u"Weekly sync"_s;
    if (flags.contains(u"meeting"_s))
        status.nextMeeting = standup;
    status.autoRecordEnabled = flags.contains(u"auto"_s);
    status.autoRecordStatus = u"Watching 2 meetings"_s;
    status.compressorPages = flags.contains(u"ram"_s) ? 800001 : (flags.contains(u"edge"_s) ? 800000 : 0);
    status.compressorText = u"12.2 GB"_s;
    status.pendingDrafts = pending;
    return status;
}
} // namespace

class TestMenuBarStatus final : public QObject
{
    Q_OBJECT

private slots:
    void labelTakesTheFirstRuleAndAddsThePendingCount_data()
    {
        QTest::addColumn<MenuBarStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("help");

        QTest::newRow("recording beats all, count appended")
            << status(u"rec meeting auto ram"_s, 3) << u"Rec  \u27133"_s << u"Recording Weekly sync"_s;
        QTest::newRow("meeting beats auto") << status(u"meeting auto ram"_s) << u"5m \u00B7 Standup \u00B7 Ann"_s
                                            << u"Standup in 5 minutes \u00B7 Daily standup"_s;
        QTest::newRow("auto beats memory") << status(u"auto ram"_s) << u"Auto"_s << u"Watching 2 meetings"_s;
        QTest::newRow("exactly the threshold is no pressure") << status(u"edge"_s) << u"Pavonet"_s << u"Pavonet"_s;
        QTest::newRow("one page over is pressure")
            << status(u"ram"_s) << u"RAM"_s << u"RAM pressure high \u00B7 compressor 12.2 GB"_s;
        QTest::newRow("product with one pending") << status(QString(), 1) << u"Pavonet  \u27131"_s << u"Pavonet"_s;
        QTest::newRow("nothing pending, no trailing blanks") << status(QString()) << u"Pavonet"_s << u"Pavonet"_s;
        MenuBarStatus autoWithoutText = status(u"auto"_s);
        autoWithoutText.autoRecordStatus.clear();
        QTest::newRow("auto status may be empty") << autoWithoutText << u"Auto"_s << QString();
    }

    void labelTakesTheFirstRuleAndAddsThePendingCount()
    {
        QFETCH(MenuBarStatus, status);
        QFETCH(QString, text);
        QFETCH(QString, help);
        QCOMPARE(status.labelText(), text);
        QCOMPARE(status.labelHelp(), help);
    }

    void pendingCountsDraftsByLowerCasedStatusAndEveryProposalAndDecision()
    {
        QList<PendingDraft> drafts;
        for (const QString& state : { u"Pending"_s, u"FAILED"_s, u"pending"_s, u"sending"_s, u"placed"_s, u"approved"_s,
                                      u"sent"_s, u"rejected"_s }) {
            PendingDraft draft;
            draft.status = state;
            drafts << draft;
        }
        MenuBarStatus status;
        status.pendingDrafts = MenuBarStatus::countWaitingDrafts(drafts);
        QCOMPARE(status.pendingDrafts, 3);
        status.proposals = 2;
        status.decisions = 1;
        status.isRecording = true;
        QCOMPARE(status.approvalsPending(), 6);
        QCOMPARE(status.labelText(), u"Rec  \u27136"_s);
        QVERIFY(!status.labelHelp().contains(u'\u2713'));
    }

    void headerSubtitle_data()
    {
        QTest::addColumn<MenuBarStatus>("status");
        QTest::addColumn<QString>("subtitle");

        MenuBarStatus busy = status(u"rec ram"_s, 2);
        busy.unreadTotal = 9;
        QTest::newRow("recording alone, whatever the counts") << busy << u"Recording Weekly sync"_s;
        busy.isRecording = false;
        QTest::newRow("memory pressure") << busy << u"RAM pressure high \u00B7 compressor 12.2 GB"_s;
        MenuBarStatus edge = status(u"edge"_s);
        QTest::newRow("nothing at all") << edge << u"0 engines running"_s;
        MenuBarStatus counts = status(QString(), 1);
        counts.decisions = 1;
        counts.unreadTotal = 4;
        counts.runningEngines = 1;
        QTest::newRow("unread, to approve, one engine")
            << counts << u"4 unread \u00B7 2 to approve \u00B7 1 engine running"_s;
        MenuBarStatus unread = status(QString());
        unread.unreadTotal = 4;
        unread.runningEngines = 2;
        QTest::newRow("nothing to approve is left out") << unread << u"4 unread \u00B7 2 engines running"_s;
    }

    void headerSubtitle()
    {
        QFETCH(MenuBarStatus, status);
        QFETCH(QString, subtitle);
        QCOMPARE(status.headerSubtitle(), subtitle);
    }
};

PAVONET_TEST_CLASS(TestMenuBarStatus)
#include "TestMenuBarStatus.moc"
