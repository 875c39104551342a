#include "TestRegistry.h"

#include "work/console/WorkConsoleConfig.h"
#include "work/console/WorkInspectorTab.h"
#include "work/create/WorkCreateFlow.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestWorkConsoleConfig final : public QObject
{
    Q_OBJECT

private slots:
    void tabsAreNamedByTheirExactTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("tab"); // -1: no tab

        QTest::newRow("terminal chat") << u"Terminal Chat"_s << int(WorkConsoleTab::TerminalChat);
        QTest::newRow("evidence") << u"Evidence"_s << int(WorkConsoleTab::Evidence);
        QTest::newRow("lower case") << u"terminal chat"_s << -1;
        QTest::newRow("without its blank") << u"TerminalChat"_s << -1;
        QTest::newRow("case name") << u"terminalChat"_s << -1;
        QTest::newRow("empty") << QString() << -1;
    }

    void tabsAreNamedByTheirExactTitles()
    {
        QFETCH(QString, title);
        QFETCH(int, tab);
        const std::optional<WorkConsoleTab> found = workConsoleTabFromRawValue(title);
        QCOMPARE(found ? int(*found) : -1, tab);
        // Every tab reads back from its own title, in declaration order.
        QCOMPARE(allWorkConsoleTabs().size(), 12);
        for (WorkConsoleTab each : allWorkConsoleTabs())
            QCOMPARE(workConsoleTabFromRawValue(workConsoleTabRawValue(each)), each);
        QCOMPARE(workInspectorTabFromRawValue(u"Safety"_s), WorkInspectorTab::Safety);
        QCOMPARE(workInspectorTabFromRawValue(u"safety"_s), std::nullopt);
        QCOMPARE(workCreateFlowFromRawValue(u"ask"_s), WorkCreateFlow::Ask);
        QCOMPARE(workCreateFlowFromRawValue(u"Ask"_s), std::nullopt);
    }

    void opsConfigurationDiffersOnlyInItsFirstTab()
    {
        const WorkConsoleConfig hiring = WorkConsoleConfig::ops(WorkConsoleTab::Hiring);
        const WorkConsoleConfig inbox = WorkConsoleConfig::ops(WorkConsoleTab::Inbox);
        QCOMPARE(hiring.defaultTab, WorkConsoleTab::Hiring);
        // A first tab the configuration does not list is kept; the console's tab rule replaces it.
        QCOMPARE(inbox.defaultTab, WorkConsoleTab::Inbox);
        QCOMPARE(inbox.tabs, hiring.tabs);
        QCOMPARE(hiring.moduleKey(), u"ops"_s);
        QCOMPARE(hiring.accent, 0x765FA3u);
        QCOMPARE(hiring.contextFilters, (QStringList { u"Finance"_s, u"Hiring"_s, u"Admin"_s }));
        QCOMPARE(hiring.topActions, inbox.topActions);
        QCOMPARE(hiring.quickActions.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(hiring.quickActions.at(i).title, inbox.quickActions.at(i).title);
            QVERIFY(hiring.quickActions.at(i).id != inbox.quickActions.at(i).id);
        }
    }
};

PAVONET_TEST_CLASS(TestWorkConsoleConfig)
#include "TestWorkConsoleConfig.moc"
