#include "TestRegistry.h"

#include "work/ops/OpsHubController.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestOpsHubController final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().remove(OpsHubController::moduleKey); }

    void storedModuleIsUsedOnlyWhenItIsAModuleExactly_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("module");
        QTest::newRow("none") << QVariant() << u"home"_s;
        QTest::newRow("evidence") << QVariant(u"evidence"_s) << u"evidence"_s;
        QTest::newRow("finance") << QVariant(u"finance"_s) << u"finance"_s;
        QTest::newRow("other case") << QVariant(u"Evidence"_s) << u"home"_s;
        QTest::newRow("trailing blank") << QVariant(u"evidence "_s) << u"home"_s;
        QTest::newRow("shortened") << QVariant(u"approval"_s) << u"home"_s;
        QTest::newRow("not text") << QVariant(7) << u"home"_s;
    }
    void storedModuleIsUsedOnlyWhenItIsAModuleExactly()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, module);
        if (stored.isValid())
            QSettings().setValue(OpsHubController::moduleKey, stored);
        QCOMPARE(OpsHubController().module(), module);
        // Reading writes nothing: an unknown value stays until the next change.
        QCOMPARE(QSettings().value(OpsHubController::moduleKey), stored);
    }

    void changesAreStoredAndARepeatWritesNothing()
    {
        OpsHubController hub;
        QSignalSpy changed(&hub, &OpsHubController::moduleChanged);
        hub.setModule(u"home"_s);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QSettings().contains(OpsHubController::moduleKey));
        hub.setModule(u"finance"_s);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(QSettings().value(OpsHubController::moduleKey).toString(), u"finance"_s);
        // Leaving the area and coming back builds a new hub, which opens on Finance.
        QCOMPARE(OpsHubController().module(), u"finance"_s);
    }

    void consoleModulesOpenTheirOwnTabs()
    {
        QCOMPARE(OpsHubController::consoleTab(u"hiring"_s), WorkConsoleTab::Hiring);
        QCOMPARE(OpsHubController::consoleTab(u"terminalChat"_s), WorkConsoleTab::TerminalChat);
        QCOMPARE(OpsHubController::consoleTab(u"approvals"_s), WorkConsoleTab::Approvals);
        QCOMPARE(OpsHubController::consoleTab(u"evidence"_s), WorkConsoleTab::Evidence);
        QCOMPARE(OpsHubController::consoleTab(u"home"_s), std::nullopt);
        QCOMPARE(OpsHubController::consoleTab(u"finance"_s), std::nullopt);
    }
};

PAVONET_TEST_CLASS(TestOpsHubController)
#include "TestOpsHubController.moc"
