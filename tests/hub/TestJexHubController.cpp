#include "hub/JexHubController.h"

#include "TestRegistry.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestJexHubController final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void storedModuleChoosesTheStartModule_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("module");
        QTest::newRow("nothing stored") << QVariant() << u"terminal"_s;
        QTest::newRow("agents") << QVariant(u"agents"_s) << u"agents"_s;
        QTest::newRow("console") << QVariant(u"console"_s) << u"console"_s;
        QTest::newRow("wrong case") << QVariant(u"Flows"_s) << u"terminal"_s;
        QTest::newRow("unknown") << QVariant(u"inbox"_s) << u"terminal"_s;
    }

    void storedModuleChoosesTheStartModule()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, module);
        if (stored.isValid())
            QSettings().setValue(JexHubController::moduleKey, stored);
        JexHubController hub;
        QCOMPARE(hub.module(), module);
        // Opening writes nothing: a bad value stays until the user picks a module.
        QCOMPARE(QSettings().value(JexHubController::moduleKey), stored);
    }

    void choosingAModuleIsRememberedAcrossRestarts()
    {
        {
            JexHubController hub;
            QSignalSpy changed(&hub, &JexHubController::moduleChanged);
            hub.setModule(u"terminal"_s);
            hub.setModule(u"nonsense"_s);
            QCOMPARE(changed.count(), 0);
            QVERIFY(!QSettings().contains(JexHubController::moduleKey));
            hub.setModule(u"agents"_s);
            QCOMPARE(changed.count(), 1);
        }
        QCOMPARE(JexHubController().module(), u"agents"_s);
    }
};

PAVONET_TEST_CLASS(TestJexHubController)
#include "TestJexHubController.moc"
