#include "settings/SettingsCardHead.h"

#include "TestRegistry.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestSettingsCardHead final : public QObject
{
    Q_OBJECT

private slots:
    void headsFollowTheStateTheyCount_data()
    {
        QTest::addColumn<SettingsCardHead>("head");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("no sync rows") << SettingsCardHead::syncHealth(0) << false << u"No sync rows yet"_s;
        QTest::newRow("one sync row") << SettingsCardHead::syncHealth(1) << false << u"1 LocalDB row"_s;
        QTest::newRow("six sync rows") << SettingsCardHead::syncHealth(6) << false << u"6 LocalDB rows"_s;
        QTest::newRow("no control chat") << SettingsCardHead::approveFromChat(u""_s) << true << u"Off"_s;
        QTest::newRow("control chat set")
            << SettingsCardHead::approveFromChat(u"wa:1"_s) << false << u"Control chat set"_s;
        QTest::newRow("nothing pending") << SettingsCardHead::approvalQueue(0) << true << u"No pending approvals"_s;
        QTest::newRow("one pending") << SettingsCardHead::approvalQueue(1) << false << u"1 pending item from LocalDB"_s;
        QTest::newRow("five pending") << SettingsCardHead::approvalQueue(5) << false
                                      << u"5 pending items from LocalDB"_s;
        QTest::newRow("MCP running") << SettingsCardHead::mcp(true) << false << u"Running · loopback only"_s;
        QTest::newRow("MCP stopped") << SettingsCardHead::mcp(false) << false << u"Stopped"_s;
    }

    void headsFollowTheStateTheyCount()
    {
        QFETCH(SettingsCardHead, head);
        QFETCH(bool, muted);
        QFETCH(QString, subtitle);
        QCOMPARE(head.tint == SettingsCardHead::Tint::Muted, muted);
        QCOMPARE(head.subtitle, subtitle);
    }
};

PAVONET_TEST_CLASS(TestSettingsCardHead)
#include "TestSettingsCardHead.moc"
