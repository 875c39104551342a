#include "ui/StatCard.h"

#include "TestRegistry.h"
#include "ui/ComingSoon.h"

#include <QBoxLayout>
#include <QLabel>
#include <QtTest>

class TestStatCard : public QObject
{
    Q_OBJECT

private slots:
    void cardWithoutDetailIsAsTallAsOneWithIt()
    {
        StatCard withDetail(Stat(QStringLiteral("Contexts"), QStringLiteral("12"), QStringLiteral("square.stack.3d.up"),
                                 QStringLiteral("3 new this week")));
        StatCard withoutDetail(
            Stat(QStringLiteral("Contexts"), QStringLiteral("12"), QStringLiteral("square.stack.3d.up")));
        QCOMPARE(withoutDetail.sizeHint().height(), withDetail.sizeHint().height());
        QVERIFY(withoutDetail.sizeHint().height() > 0);

        QStringList texts;
        for (const QLabel* label : withoutDetail.findChildren<QLabel*>())
            texts << label->text();
        QCOMPARE(texts, QStringList({ QStringLiteral("Contexts"), QStringLiteral("12"), QStringLiteral(" ") }));
    }

    void cardTakesTheWidthItIsOffered()
    {
        QWidget area;
        auto* layout = new QVBoxLayout(&area);
        auto* card = new StatCard(Stat(QStringLiteral("Flows"), QStringLiteral("4"), QStringLiteral("bolt.fill")));
        layout->addWidget(card);
        area.resize(900, 400);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area, TestWait::timeoutMs));
        QCOMPARE(card->width(),
                 area.contentsRect().width() - layout->contentsMargins().left() - layout->contentsMargins().right());
    }

    void statsWithTheSameTextsHaveDistinctIds()
    {
        const Stat first(QStringLiteral("Agents"), QStringLiteral("3"), QStringLiteral("cpu"), QStringLiteral("live"));
        const Stat second(QStringLiteral("Agents"), QStringLiteral("3"), QStringLiteral("cpu"), QStringLiteral("live"));
        QVERIFY(!first.id.isNull());
        QVERIFY(first.id != second.id);
        // A copy is the same value.
        const Stat copy = first;
        QCOMPARE(copy.id, first.id);
    }

    void comingSoonStaysCentredInAWideArea()
    {
        ComingSoon screen(QStringLiteral("Knowledge"), QStringLiteral("books.vertical"));
        screen.resize(3000, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen, TestWait::timeoutMs));

        const QList<QWidget*> parts = screen.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(parts.size(), 1);
        const QRect column = parts.first()->geometry();
        QVERIFY(qAbs(column.center().x() - screen.rect().center().x()) <= 1);
        QVERIFY(qAbs(column.center().y() - screen.rect().center().y()) <= 1);

        QStringList texts;
        for (const QLabel* label : screen.findChildren<QLabel*>())
            texts << label->text();
        QCOMPARE(texts, QStringList({ QStringLiteral("Knowledge"), QStringLiteral("Porting from the Qorv web app…") }));
        for (const QLabel* label : screen.findChildren<QLabel*>()) {
            const QPoint centre = label->mapTo(&screen, label->rect().center());
            QVERIFY(qAbs(centre.x() - screen.rect().center().x()) <= 1);
        }
    }
};

PAVONET_TEST_CLASS(TestStatCard)
#include "TestStatCard.moc"
