#include "ui/KeyedRows.h"

#include "TestRegistry.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

struct Seed
{
    QString id;
    QString text;
    bool operator==(const Seed&) const = default;
};

class Row final : public QLabel
{
public:
    Row(const Seed& seed, QWidget* parent)
        : QLabel(seed.text, parent)
        , m_seed(seed)
    {
        setFixedHeight(20);
    }
    const Seed& seed() const { return m_seed; }
    void setSeed(const Seed& seed)
    {
        m_seed = seed;
        setText(seed.text);
    }

private:
    Seed m_seed;
};

// Counts how often the list is laid out.
class CountingLayout final : public QVBoxLayout
{
public:
    using QVBoxLayout::QVBoxLayout;
    void setGeometry(const QRect& rect) override
    {
        ++passes;
        QVBoxLayout::setGeometry(rect);
    }
    int passes = 0;
};

QList<Seed> seeds(int first, int count, const QString& text = u"row"_s)
{
    QList<Seed> list;
    for (int n = first; n < first + count; ++n)
        list.append({ QString::number(n), text + QString::number(n) });
    return list;
}
} // namespace

class TestKeyedRows final : public QObject
{
    Q_OBJECT

private slots:
    // Rows kept by id: unchanged rows stay the same widgets, changed ones are updated in place, the rest go.
    void rowsAreKeptByTheirRecordsIds()
    {
        QWidget list;
        auto* layout = new QVBoxLayout(&list);
        auto* heading = new QLabel(u"Heading"_s, &list);
        layout->addWidget(heading);
        KeyedRows<Seed, Row> rows(layout, 1, [&list](const Seed& seed) { return new Row(seed, &list); });
        rows.sync(seeds(0, 3));
        const QList<Row*> first = rows.rows();

        QList<Seed> next = { { u"2"_s, u"changed"_s }, { u"0"_s, u"row0"_s }, { u"9"_s, u"new"_s } };
        rows.sync(next);
        QCOMPARE(rows.rows().size(), 3);
        QCOMPARE(rows.rows().at(0), first.at(2));
        QCOMPARE(rows.rows().at(0)->text(), u"changed"_s);
        QCOMPARE(rows.rows().at(1), first.at(0));
        QVERIFY(!first.contains(rows.rows().at(2)));
        QCOMPARE(layout->itemAt(0)->widget(), heading);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(layout->itemAt(1 + i)->widget(), rows.rows().at(i));
    }

    // A list on screen that gets back a hundred rows is laid out once, not once per row (the window around it follows
    // on the next turn of the event loop), and every row ends up in its place.
    void rowsAddedToAShownListAreLaidOutOnce()
    {
        QWidget window;
        auto* outer = new QVBoxLayout(&window);
        auto* list = new QWidget(&window);
        outer->addWidget(list);
        auto* layout = new CountingLayout(list);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        KeyedRows<Seed, Row> rows(layout, 0, [list](const Seed& seed) { return new Row(seed, list); });
        rows.sync(seeds(0, 1));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::timeoutMs));

        layout->passes = 0;
        rows.sync(seeds(0, 100));
        QCOMPARE(layout->passes, 1);
        QTRY_COMPARE(list->height(), 2000);
        QVERIFY2(layout->passes <= 3, qPrintable(QString::number(layout->passes)));
        for (int i = 0; i < 100; ++i) {
            QVERIFY(rows.rows().at(i)->isVisible());
            QCOMPARE(rows.rows().at(i)->geometry(), QRect(0, 20 * i, list->width(), 20));
        }
    }
};

PAVONET_TEST_CLASS(TestKeyedRows)
#include "TestKeyedRows.moc"
