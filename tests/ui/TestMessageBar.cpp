#include "ui/MessageBar.h"

#include "TestRegistry.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace TestMessageBarFile {
namespace {
using namespace Qt::StringLiterals;

// Plain widgets, which a layout puts exactly where it means to: a style's margins around a button would not be.
QWidget* block(int height, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setFixedHeight(height);
    return widget;
}

// A header, then bars lying over a list of rows.
struct ListPage
{
    QWidget page;
    QVBoxLayout* layout = new QVBoxLayout(&page);
    QList<QWidget*> rows;

    ListPage()
    {
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(12);
        layout->addWidget(block(30, &page));
    }
    void addRows()
    {
        for (int i = 0; i < 4; ++i) {
            rows << block(28, &page);
            layout->addWidget(rows.last());
        }
        layout->addStretch(1);
        page.resize(320, 400);
        page.show();
    }
    QList<QPoint> rowPlaces() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QList<QPoint> places;
        for (const QWidget* row : rows)
            places << row->mapToGlobal(QPoint(0, 0));
        return places;
    }
    // What a click at the bar's middle would reach.
    QWidget* under(const MessageBar& bar) const { return page.childAt(bar.geometry().center()); }
};

const QString threeLines
    = u"Nothing was changed: the decision \u201CPay the March invoices of every supplier\u201D had already changed "
      u"since it was shown; the list now shows it as stored."_s;
} // namespace

class TestMessageBar final : public QObject
{
    Q_OBJECT

private slots:
    // A message, a longer one and its dismissal leave every row where the pointer found it; the bar lies over the top
    // of the list, above its rows.
    void aBarLyingOverRowsMovesNone()
    {
        ListPage list;
        auto* bar = new MessageBar(&list.page);
        bar->addLyingOver(list.layout);
        list.addRows();
        const QList<QPoint> before = list.rowPlaces();

        bar->setText(u"Nothing was changed: the database is busy."_s);
        QCOMPARE(list.rowPlaces(), before);
        QCOMPARE(bar->geometry().topLeft(), list.rows.first()->geometry().topLeft());
        QCOMPARE(bar->width(), list.rows.first()->width());
        QVERIFY(bar->isAncestorOf(list.under(*bar)));
        const int oneLine = bar->height();

        bar->setText(threeLines);
        QCOMPARE(list.rowPlaces(), before);
        QVERIFY(bar->height() > oneLine);
        QVERIFY(bar->isAncestorOf(list.under(*bar)));

        QTest::mouseClick(bar->dismissButton(), Qt::LeftButton);
        bar->setText({});
        QVERIFY(bar->isHidden());
        QCOMPARE(list.rowPlaces(), before);
        QCOMPARE(list.under(*bar), list.rows.first());
    }

    // Two bars lie one under the other, and a widget made beside them later is drawn under them.
    void barsStackAndStayOnTop()
    {
        ListPage list;
        auto* first = new MessageBar(&list.page);
        auto* second = new MessageBar(&list.page);
        first->addLyingOver(list.layout);
        second->addLyingOver(list.layout);
        list.addRows();
        const QList<QPoint> before = list.rowPlaces();

        second->setText(u"Approving failed."_s);
        QCOMPARE(second->y(), list.rows.first()->y());
        first->setText(threeLines);
        QVERIFY(second->y() >= first->geometry().bottom());
        QCOMPARE(list.rowPlaces(), before);

        auto* late = new QPushButton(u"Made later"_s, &list.page);
        late->setGeometry(first->geometry());
        late->show();
        QVERIFY(first->isAncestorOf(list.under(*first)));

        first->setText({});
        QCOMPARE(second->y(), list.rows.first()->y());
        QCOMPARE(list.rowPlaces(), before);
    }
};

PAVONET_TEST_CLASS(TestMessageBar)
} // namespace TestMessageBarFile
#include "TestMessageBar.moc"
