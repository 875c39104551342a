#include "TestRegistry.h"

#include "work/console/WorkConsoleRules.h"

#include <QtTest>

namespace TestWorkConsoleRulesFile {
namespace {
using namespace Qt::StringLiterals;

using T = WorkConsoleTab;

std::optional<WorkContextRow> contextOfKind(const QString& kind)
{
    WorkContextRow row;
    row.id = u"ctx:ops:x"_s;
    row.kind = kind;
    return row;
}

WorkConsoleConfig otherModule()
{
    WorkConsoleConfig config = WorkConsoleConfig::ops(T::Inbox);
    config.module = u"GTM"_s;
    config.tabs = { T::Campaign, T::Inbox, T::Processes, T::Finance };
    return config;
}

QStringList titles(const QList<WorkTopAction>& actions)
{
    QStringList result;
    for (const WorkTopAction& action : actions)
        result << action.title;
    return result;
}

QStringList titles(const QList<WorkQuickActionSeed>& actions)
{
    QStringList result;
    for (const WorkQuickActionSeed& action : actions)
        result << action.title + u"|"_s + action.subtitle;
    return result;
}
} // namespace

class TestWorkConsoleRules final : public QObject
{
    Q_OBJECT

private slots:
    void opsTabsFollowTheContextKind_data()
    {
        QTest::addColumn<bool>("hasContext");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<T>>("tabs");
        QTest::addColumn<int>("fallback");
        QTest::addColumn<QStringList>("lanes");

        const QStringList open = { u"Open"_s, u"Review"_s, u"Waiting"_s, u"Done"_s };
        const QStringList hiring = { u"Sourcing"_s, u"Screen"_s, u"Review"_s, u"Hold"_s };
        const QStringList finance = { u"Queued"_s, u"Check"_s, u"Approval"_s, u"Done"_s };
        QTest::newRow("no context") << false << QString()
                                    << QList<T> { T::Processes, T::TerminalChat, T::Approvals, T::Evidence }
                                    << int(T::Processes) << open;
        QTest::newRow("ordinary") << true << u"workspace"_s
                                  << QList<T> { T::Processes, T::TerminalChat, T::Approvals, T::Evidence }
                                  << int(T::Processes) << open;
        QTest::newRow("payroll") << true << u"payroll"_s
                                 << QList<T> { T::Finance, T::TerminalChat, T::Approvals, T::Evidence }
                                 << int(T::Finance) << finance;
        QTest::newRow("capitalised candidate, trailing blank")
            << true << u"Senior Candidate "_s << QList<T> { T::Hiring, T::TerminalChat, T::Approvals, T::Evidence }
            << int(T::Hiring) << hiring;
        QTest::newRow("both lists: hiring first")
            << true << u"screen payment"_s
            << QList<T> { T::Finance, T::Hiring, T::TerminalChat, T::Approvals, T::Evidence } << int(T::Hiring)
            << hiring;
    }

    void opsTabsFollowTheContextKind()
    {
        QFETCH(bool, hasContext);
        QFETCH(QString, kind);
        QFETCH(QList<T>, tabs);
        QFETCH(int, fallback);
        QFETCH(QStringList, lanes);
        const WorkConsoleConfig config = WorkConsoleConfig::ops(T::Hiring);
        const std::optional<WorkContextRow> selected = hasContext ? contextOfKind(kind) : std::nullopt;
        QCOMPARE(WorkConsoleRules::visibleTabs(config, selected), tabs);
        QCOMPARE(int(WorkConsoleRules::contextDefaultTab(config, selected, T::Approvals)), fallback);
        QCOMPARE(WorkConsoleRules::processBoardLanes(config, selected), lanes);
        // A tab that is offered stays; one that is not gives way to the context's own.
        QCOMPARE(WorkConsoleRules::syncedTab(config, selected, T::Approvals), T::Approvals);
        QCOMPARE(int(WorkConsoleRules::syncedTab(config, selected, T::Inbox)), fallback);
    }

    void otherModulesKeepTheirTabsAndActions()
    {
        const WorkConsoleConfig config = otherModule();
        const std::optional<WorkContextRow> finance = contextOfKind(u"finance"_s);
        QCOMPARE(WorkConsoleRules::visibleTabs(config, finance), config.tabs);
        QCOMPARE(WorkConsoleRules::syncedTab(config, finance, T::Evidence), T::Evidence);
        QCOMPARE(WorkConsoleRules::processBoardLanes(config, contextOfKind(u"hiring"_s)),
                 (QStringList { u"Open"_s, u"Review"_s, u"Waiting"_s, u"Done"_s }));
        QCOMPARE(WorkConsoleRules::contextualTopActions(config, finance), config.topActions);
        QCOMPARE(WorkConsoleRules::contextualQuickActions(config, finance), config.quickActions);
        QVERIFY(WorkConsoleRules::contextualTopActions(config, std::nullopt).isEmpty());
    }

    void opsActionsFollowTheContextKind_data()
    {
        QTest::addColumn<bool>("hasContext");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("top");
        QTest::addColumn<QStringList>("quick");

        QTest::newRow("no context") << false << QString() << QStringList() << QStringList();
        QTest::newRow("hiring") << true << u"hiring"_s
                                << QStringList { u"Candidate Screen"_s, u"Approval Ask"_s, u"Runbook"_s }
                                << QStringList { u"Approval Ask|risk labeled"_s, u"Candidate Screen|rubric scoring"_s,
                                                 u"Runbook|process memory"_s };
        QTest::newRow("finance") << true << u"invoice run"_s
                                 << QStringList { u"Invoice Check"_s, u"Approval Ask"_s, u"Runbook"_s }
                                 << QStringList { u"Invoice Check|status + evidence"_s, u"Approval Ask|risk labeled"_s,
                                                  u"Runbook|process memory"_s };
        QTest::newRow("other") << true << u"admin"_s << QStringList { u"Approval Ask"_s, u"Runbook"_s }
                               << QStringList { u"Approval Ask|risk labeled"_s, u"Runbook|process memory"_s };
    }

    void opsActionsFollowTheContextKind()
    {
        QFETCH(bool, hasContext);
        QFETCH(QString, kind);
        QFETCH(QStringList, top);
        QFETCH(QStringList, quick);
        const WorkConsoleConfig config = WorkConsoleConfig::ops(T::Hiring);
        const std::optional<WorkContextRow> selected = hasContext ? contextOfKind(kind) : std::nullopt;
        QCOMPARE(titles(WorkConsoleRules::contextualTopActions(config, selected)), top);
        QCOMPARE(titles(WorkConsoleRules::contextualQuickActions(config, selected)), quick);
    }
};

PAVONET_TEST_CLASS(TestWorkConsoleRules)
} // namespace TestWorkConsoleRulesFile
#include "TestWorkConsoleRules.moc"
