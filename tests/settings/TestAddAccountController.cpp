#include "settings/AddAccountController.h"

#include "TestRegistry.h"
#include "base/Channel.h"
#include "engines/AccountStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
}

class TestAddAccountController final : public QObject
{
    Q_OBJECT

private slots:
    void addIsOfferedOnlyForANameThatIsNotBlank_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("canAdd");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces and tabs") << " \t\u00A0 " << false;
        QTest::newRow("a line break is text") << "\n" << true;
        QTest::newRow("leading spaces") << "  Remy" << true;
    }

    void addIsOfferedOnlyForANameThatIsNotBlank()
    {
        QFETCH(QString, name);
        QFETCH(bool, canAdd);
        QTemporaryDir dir;
        AccountStore store(dir.filePath(u"accounts.json"_s));
        AddAccountController sheet(store);
        sheet.setName(name);
        QCOMPARE(sheet.canAdd(), canAdd);
        QCOMPARE(sheet.add().has_value(), canAdd);
        QCOMPARE(store.accounts().size(), canAdd ? 1 : 0);
    }

    void addedAccountsGetUniqueSlugsAndThePresenterHearsBeforeTheSheetCloses()
    {
        QTemporaryDir dir;
        AccountStore store(dir.filePath(u"accounts.json"_s));
        AddAccountController sheet(store);
        QStringList events;
        connect(&sheet, &AddAccountController::accountAdded, this,
                [&](const Account& account) { events << u"added "_s + account.slug + u" name="_s + sheet.name(); });
        connect(&sheet, &AddAccountController::dismissRequested, this, [&] { events << u"dismissed"_s; });

        sheet.setName(u"  Remy Personal"_s);
        const std::optional<Account> first = sheet.add();
        sheet.setName(u"Remy personal!"_s);
        const std::optional<Account> second = sheet.add();

        QVERIFY(first && second);
        // The name reaches the store as typed; the store makes the slug and keeps it unique.
        QCOMPARE(first->name, u"  Remy Personal"_s);
        QCOMPARE(first->slug, u"remy-personal"_s);
        QCOMPARE(second->slug, u"remy-personal-2"_s);
        QCOMPARE(channelOf(*first), Channel::WhatsApp);
        QCOMPARE(events,
                 QStringList({ u"added remy-personal name="_s, u"dismissed"_s, u"added remy-personal-2 name="_s,
                               u"dismissed"_s }));

        // Cancel keeps the typed name.
        sheet.setName(u"Draft"_s);
        sheet.cancel();
        QCOMPARE(sheet.name(), u"Draft"_s);
        QCOMPARE(store.accounts().size(), 2);
    }
};

PAVONET_TEST_CLASS(TestAddAccountController)
#include "TestAddAccountController.moc"
