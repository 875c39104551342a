#include "ui/StatusPill.h"

#include "TestRegistry.h"
#include "ui/QorvTheme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestStatusPill : public QObject
{
    Q_OBJECT

private slots:
    // A status stored by an agent can be a megabyte long: beside a row's title its pill takes a bounded width and
    // cuts the word, and the title keeps the rest of the row, in both looks.
    void longStatusLeavesTheTitleItsRoom_data()
    {
        QTest::addColumn<bool>("glass");
        QTest::newRow("tinted") << false;
        QTest::newRow("glass") << true;
    }
    void longStatusLeavesTheTitleItsRoom()
    {
        QFETCH(bool, glass);
        QString status;
        while (status.size() < (1 << 20))
            status += u"waiting-on-client "_s;
        const auto pill = [glass](const QString& text, QWidget* parent) {
            return glass ? new StatusPill(text, StatusPill::Look::Glass, QorvTheme::primary(), parent)
                         : new StatusPill(text, parent);
        };
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* title = new QLabel(u"Renew the support contract"_s, &row);
        layout->addWidget(title, 1);
        StatusPill* shortPill = pill(u"open"_s, &row);
        StatusPill* longPill = pill(status, &row);
        layout->addWidget(shortPill);
        layout->addWidget(longPill);
        row.resize(640, 40);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row, TestWait::timeoutMs));

        QVERIFY2(longPill->width() <= 160 + 2 * 8, qPrintable(QString::number(longPill->width())));
        QVERIFY2(title->width() >= title->sizeHint().width(),
                 qPrintable(u"%1 of %2"_s.arg(title->width()).arg(title->sizeHint().width())));
        QVERIFY(longPill->drawnText().first.endsWith(u'…'));
        QCOMPARE(shortPill->drawnText().first, u"open"_s);
    }
};

PAVONET_TEST_CLASS(TestStatusPill)
#include "TestStatusPill.moc"
