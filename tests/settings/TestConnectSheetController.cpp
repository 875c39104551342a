#include "settings/ConnectSheetController.h"

#include "TestRegistry.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestConnectSheetController final : public QObject
{
    Q_OBJECT

private slots:
    void connectHandsOnTrimmedValuesOnlyWhenTheSheetsRuleHolds_data()
    {
        QTest::addColumn<ConnectSheetKind>("kind");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("handed"); // empty: nothing is handed on
        using K = ConnectSheetKind;
        QTest::newRow("fresh e-mail sheet") << K::Email << QStringList { u""_s, u""_s } << false << QStringList {};
        QTest::newRow("address without @")
            << K::Email << QStringList { u"me.example.com"_s, u"pw"_s } << false << QStringList {};
        QTest::newRow("@ without password")
            << K::Email << QStringList { u"me@example.com"_s, u""_s } << false << QStringList {};
        QTest::newRow("address trimmed, password kept as typed")
            << K::Email << QStringList { u" \tme@example.com\u00A0"_s, u"  pw  "_s } << true
            << QStringList { u"me@example.com"_s, u"  pw  "_s };
        QTest::newRow("password of spaces")
            << K::Email << QStringList { u"@"_s, u"   "_s } << true << QStringList { u"@"_s, u"   "_s };
        QTest::newRow("token of spaces") << K::Telegram << QStringList { u" \t "_s } << false << QStringList {};
        QTest::newRow("token trimmed") << K::Discord << QStringList { u"\t MTA.abc \t"_s } << true
                                       << QStringList { u"MTA.abc"_s };
        QTest::newRow("line break is not trimmed")
            << K::Telegram << QStringList { u"123:abc\n"_s } << true << QStringList { u"123:abc\n"_s };
        QTest::newRow("Slack tokens") << K::Slack << QStringList { u" xapp-1-A "_s, u"xoxb-2 "_s } << true
                                      << QStringList { u"xapp-1-A"_s, u"xoxb-2"_s };
        QTest::newRow("Slack prefix in another case")
            << K::Slack << QStringList { u"XAPP-1"_s, u"xoxb-2"_s } << false << QStringList {};
        QTest::newRow("Slack tokens swapped")
            << K::Slack << QStringList { u"xoxb-2"_s, u"xapp-1"_s } << false << QStringList {};
        QTest::newRow("Twilio") << K::Twilio << QStringList { u" AC123"_s, u" secret "_s, u"+15550100 "_s } << true
                                << QStringList { u"AC123"_s, u"secret"_s, u"+15550100"_s };
        QTest::newRow("Twilio SID in lower case")
            << K::Twilio << QStringList { u"ac123"_s, u"s"_s, u"+1"_s } << false << QStringList {};
        QTest::newRow("Twilio auth of spaces")
            << K::Twilio << QStringList { u"AC1"_s, u"  "_s, u"+1"_s } << false << QStringList {};
        QTest::newRow("Twilio number without +")
            << K::Twilio << QStringList { u"AC1"_s, u"s"_s, u"15550100"_s } << false << QStringList {};
    }

    void connectHandsOnTrimmedValuesOnlyWhenTheSheetsRuleHolds()
    {
        QFETCH(ConnectSheetKind, kind);
        QFETCH(QStringList, typed);
        QFETCH(bool, enabled);
        QFETCH(QStringList, handed);
        QList<QStringList> calls;
        ConnectSheetController sheet(kind, [&](const QStringList& values, ConnectSheetController::Finished finished) {
            calls << values;
            finished({});
        });
        QCOMPARE(sheet.fields().size(), typed.size());
        QVERIFY(!sheet.canConnect());
        for (int i = 0; i < int(typed.size()); ++i)
            sheet.setValue(i, typed.at(i));
        QCOMPARE(sheet.canConnect(), enabled);

        QSignalSpy dismissed(&sheet, &ConnectSheetController::dismissRequested);
        QCOMPARE(sheet.connectAccount(), !handed.isEmpty());
        QCOMPARE(calls, handed.isEmpty() ? QList<QStringList> {} : QList<QStringList> { handed });
        QCOMPARE(dismissed.size(), handed.isEmpty() ? 0 : 1);
    }

    void aFailedConnectKeepsTheSheetOpenWithItsMessage()
    {
        bool fail = true;
        ConnectSheetController sheet(ConnectSheetKind::Telegram,
                                     [&](const QStringList&, ConnectSheetController::Finished finished) {
                                         if (fail)
                                             finished(Failure { u"Saving the bot token failed: locked"_s });
                                         else
                                             finished({});
                                     });
        QSignalSpy dismissed(&sheet, &ConnectSheetController::dismissRequested);
        sheet.setValue(0, u"123:abc"_s);
        QVERIFY(sheet.connectAccount());
        QCOMPARE(dismissed.size(), 0);
        QVERIFY(!sheet.busy());
        QCOMPARE(sheet.errorText(), u"Saving the bot token failed: locked"_s);
        QCOMPARE(sheet.value(0), u"123:abc"_s);

        fail = false;
        QVERIFY(sheet.connectAccount());
        QCOMPARE(dismissed.size(), 1);
        QVERIFY(sheet.errorText().isEmpty());
    }

    // Cancel while the secret is being stored gives the connect up: the sheet closes at once and the answer that
    // comes after it changes nothing.
    void cancelWhileConnectingGivesTheConnectUp()
    {
        ConnectSheetController::Finished pending;
        int abandoned = 0;
        ConnectSheetController sheet(
            ConnectSheetKind::Telegram,
            [&](const QStringList&, ConnectSheetController::Finished finished) { pending = std::move(finished); },
            [&] { ++abandoned; });
        QSignalSpy dismissed(&sheet, &ConnectSheetController::dismissRequested);
        sheet.setValue(0, u"123:abc"_s);
        QVERIFY(sheet.connectAccount());
        QVERIFY(sheet.busy());
        sheet.cancel();
        QCOMPARE(abandoned, 1);
        QCOMPARE(dismissed.size(), 1);
        QVERIFY(!sheet.busy());

        pending(Failure { u"Saving the bot token failed: locked"_s });
        QVERIFY(sheet.errorText().isEmpty());
        QCOMPARE(dismissed.size(), 1);
        sheet.cancel(); // nothing runs: nothing to give up
        QCOMPARE(abandoned, 1);
    }
};

PAVONET_TEST_CLASS(TestConnectSheetController)
#include "TestConnectSheetController.moc"
