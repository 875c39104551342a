#include "settings/AddAccountSheet.h"

#include "TestRegistry.h"
#include "engines/AccountStore.h"
#include "settings/AddAccountController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestAddAccountSheet final : public QObject
{
    Q_OBJECT

private slots:
    void addFollowsTheNameAndAddsBeforeClosing()
    {
        QTemporaryDir dir;
        AccountStore store(dir.filePath(u"accounts.json"_s));
        AddAccountController controller(store);
        AddAccountSheet sheet(&controller);
        sheet.open();
        QVERIFY(!sheet.addButton()->isEnabled());
        QTest::keyClicks(sheet.nameField(), u"   "_s);
        QVERIFY(!sheet.addButton()->isEnabled());
        QTest::keyClicks(sheet.nameField(), u"Remy"_s);
        QVERIFY(sheet.addButton()->isEnabled());

        // Cancel keeps the typed name for the next presentation.
        sheet.cancelButton()->click();
        QVERIFY(!sheet.isVisible());
        QCOMPARE(controller.name(), u"   Remy"_s);

        AddAccountSheet again(&controller);
        again.open();
        QCOMPARE(again.nameField()->text(), u"   Remy"_s);
        QSignalSpy added(&controller, &AddAccountController::accountAdded);
        // The account exists by the time the sheet goes.
        connect(&again, &QDialog::finished, this, [&store] { QCOMPARE(store.accounts().size(), 1); });
        QTest::keyClick(again.nameField(), Qt::Key_Return);
        QCOMPARE(added.size(), 1);
        QCOMPARE(store.accounts().constFirst().name, u"   Remy"_s);
        QVERIFY(!again.isVisible());
    }
};

PAVONET_TEST_CLASS(TestAddAccountSheet)
#include "TestAddAccountSheet.moc"
