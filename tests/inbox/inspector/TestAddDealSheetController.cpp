#include "TestRegistry.h"

#include "inbox/inspector/AddDealSheetController.h"

#include <QSignalSpy>
#include <QtTest>

class TestAddDealSheetController final : public QObject
{
    Q_OBJECT

private slots:
    void submission_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stage"); // empty: left untouched
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("canSubmit");
        QTest::addColumn<QStringList>("submitted"); // name, stage, value as handed on; empty when refused

        QTest::newRow("empty name") << ""
                                    << ""
                                    << "" << false << QStringList();
        QTest::newRow("only spaces") << "   "
                                     << "Won"
                                     << "5k" << false << QStringList();
        QTest::newRow("only line breaks and tabs") << "\n\t\r\n"
                                                   << ""
                                                   << "" << false << QStringList();
        QTest::newRow("one visible character") << "x"
                                               << ""
                                               << "" << true << QStringList { "x", "New", "" };
        QTest::newRow("surrounding spaces kept") << "  Renewal \n"
                                                 << ""
                                                 << " 5k " << true << QStringList { "  Renewal \n", "New", " 5k " };
        QTest::newRow("a chosen stage") << "Deal"
                                        << "Won"
                                        << "" << true << QStringList { "Deal", "Won", "" };
        QTest::newRow("a stage outside the list") << "Deal"
                                                  << "Closed"
                                                  << "" << true << QStringList { "Deal", "New", "" };
    }

    void submission()
    {
        QFETCH(QString, name);
        QFETCH(QString, stage);
        QFETCH(QString, value);
        QFETCH(bool, canSubmit);
        QFETCH(QStringList, submitted);

        QStringList received;
        int calls = 0;
        AddDealSheetController form("Anna", [&](const QString& n, const QString& s, const QString& v) {
            ++calls;
            received = { n, s, v };
            return Result<void>();
        });
        QCOMPARE(form.stage(), QStringLiteral("New"));
        QVERIFY(!form.canSubmit());
        form.setName(name);
        if (!stage.isEmpty())
            form.setStage(stage);
        form.setValue(value);

        QCOMPARE(form.canSubmit(), canSubmit);
        QCOMPARE(form.submit(), canSubmit);
        QCOMPARE(calls, canSubmit ? 1 : 0);
        QCOMPARE(received, submitted);
    }

    void canSubmitFollowsTheName()
    {
        AddDealSheetController form("Anna", {});
        QSignalSpy changed(&form, &AddDealSheetController::canSubmitChanged);
        form.setName(" ");
        form.setName(" a");
        form.setName(" ab");
        form.setName("\n");
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QCOMPARE(changed.at(1).at(0).toBool(), false);
    }

    void sixStagesInOrder()
    {
        QCOMPARE(AddDealSheetController::stages(),
                 (QStringList { "New", "Qualified", "Proposal", "Negotiation", "Won", "Lost" }));
    }
};

PAVONET_TEST_CLASS(TestAddDealSheetController)
#include "TestAddDealSheetController.moc"
