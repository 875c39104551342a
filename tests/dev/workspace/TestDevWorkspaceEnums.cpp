#include "dev/workspace/DevWorkspaceEnums.h"
#include "dev/workspace/WorkConsoleContext.h"

#include "TestRegistry.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestDevWorkspaceEnums final : public QObject
{
    Q_OBJECT

private slots:
    void rawValuesMatchExactly_data()
    {
        QTest::addColumn<QString>("rawValue");
        QTest::addColumn<bool>("known");
        QTest::newRow("workspace tab") << u"Terminal"_s << true;
        QTest::newRow("workspace tab lower case") << u"terminal"_s << false;
        QTest::newRow("inspector tab") << u"Activity"_s << true;
        QTest::newRow("inspector tab lower case") << u"activity"_s << false;
        QTest::newRow("scope") << u"Remote"_s << true;
        QTest::newRow("scope chip label is not a raw value") << u"Srv"_s << false;
        QTest::newRow("assistant target") << u"Claude"_s << true;
        QTest::newRow("assistant target lower case") << u"claude"_s << false;
    }

    void rawValuesMatchExactly()
    {
        QFETCH(QString, rawValue);
        QFETCH(bool, known);
        const bool found = devWorkspaceTabFromRawValue(rawValue) || devInspectorTabFromRawValue(rawValue)
            || terminalWorkspaceScopeFromRawValue(rawValue) || workAssistantTargetFromRawValue(rawValue);
        QCOMPARE(found, known);
    }

    void everyCaseRoundTripsThroughItsRawValue()
    {
        for (DevWorkspaceTab tab : allDevWorkspaceTabs())
            QVERIFY(devWorkspaceTabFromRawValue(devWorkspaceTabRawValue(tab)) == tab);
        for (DevInspectorTab tab : allDevInspectorTabs())
            QVERIFY(devInspectorTabFromRawValue(devInspectorTabRawValue(tab)) == tab);
        for (TerminalWorkspaceScope scope : allTerminalWorkspaceScopes())
            QVERIFY(terminalWorkspaceScopeFromRawValue(terminalWorkspaceScopeRawValue(scope)) == scope);
        for (WorkAssistantTarget target : allWorkAssistantTargets())
            QVERIFY(workAssistantTargetFromRawValue(workAssistantTargetRawValue(target)) == target);
        QCOMPARE(allDevWorkspaceTabs().size(), 9);
        QCOMPARE(devWorkspaceTabRawValue(DevWorkspaceTab::Srs), u"SRS"_s);
        QCOMPARE(terminalWorkspaceScopeChipLabel(TerminalWorkspaceScope::Local), u"Mac"_s);
    }

    void contextsDifferByEveryField()
    {
        const WorkConsoleContext& dev = WorkConsoleContext::dev();
        const WorkConsoleContext& jex = WorkConsoleContext::jex();
        QVERIFY(dev != jex);
        QCOMPARE(dev.projectTokens, jex.projectTokens);
        WorkConsoleContext tokens = dev;
        tokens.projectTokens = { u"inbox"_s };
        QVERIFY(tokens != dev);
        QCOMPARE(WorkConsoleContext(dev), dev);
        QCOMPARE(workConsoleAreaLabel(dev.area), u"DEV"_s);
        QCOMPARE(workConsoleAreaLabel(WorkConsoleContext::inbox().area), u"Inbox"_s);
    }
};

PAVONET_TEST_CLASS(TestDevWorkspaceEnums)
#include "TestDevWorkspaceEnums.moc"
