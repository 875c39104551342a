#include "ui/KeyedRows.h"

#include "TestRegistry.h"
#include "doubles/UserPointer.h"
#include "ui/RowButtons.h"
#include "ui/StatusPill.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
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

// A row with one button, as a decision's Approve: 40 px high.
class ButtonRow final : public QWidget
{
public:
    ButtonRow(const Seed& seed, std::function<void(const Seed&)> act, QWidget* parent)
        : QWidget(parent)
        , m_button(new QPushButton(this))
    {
        setFixedHeight(40);
        auto* layout = new QHBoxLayout(this);
        layout->addWidget(m_button);
        RowButtons::setOutcome(m_button, u"approved"_s);
        QObject::connect(m_button, &QPushButton::clicked, m_button, [this, act = std::move(act)] { act(m_seed); });
        setSeed(seed);
    }
    const Seed& seed() const { return m_seed; }
    void setSeed(const Seed& seed)
    {
        m_seed = seed;
        m_button->setText(seed.text);
    }
    QPushButton* button() const { return m_button; }

private:
    QPushButton* m_button;
    Seed m_seed;
};

// Records shown as button rows in a scroll area's page, with room below the rows and beside the page for the pointer.
// A click on a row's button decides its record the way a screen does: the store changes, and the list is synced with
// what the store then holds before the click returns.
struct Board
{
    QWidget window;
    QScrollArea* page = new QScrollArea(&window);
    QWidget* list = new QWidget;
    QWidget* outside = new QWidget(&window);
    QList<Seed> store;
    QStringList acted;
    std::function<void(const Seed&)> decide
        = [this](const Seed& seed) { store.removeIf([&seed](const Seed& stored) { return stored.id == seed.id; }); };
    KeyedRows<Seed, ButtonRow> rows { new QVBoxLayout(list), 0, [this](const Seed& seed) {
                                         return new ButtonRow(
                                             seed,
                                             [this](const Seed& clicked) {
                                                 acted << clicked.id;
                                                 decide(clicked);
                                                 rows.sync(store);
                                             },
                                             list);
                                     } };

    explicit Board(const QStringList& ids)
    {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(page, 1);
        outside->setFixedWidth(100);
        layout->addWidget(outside);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(list);
        column->addStretch(1);
        page->setWidget(content);
        page->setWidgetResizable(true);
        static_cast<QVBoxLayout*>(rows.layout())->setSpacing(0);
        rows.layout()->setContentsMargins(0, 0, 0, 0);
        for (const QString& id : ids)
            store.append({ id, u"Approve "_s + id });
        rows.sync(store);
        window.resize(500, 400);
        window.show();
    }

    ButtonRow* row(const QString& id) const
    {
        for (ButtonRow* row : rows.rows()) {
            if (row->seed().id == id)
                return row;
        }
        return nullptr;
    }
    QStringList shown() const
    {
        QStringList ids;
        for (const ButtonRow* row : rows.rows())
            ids << row->seed().id;
        return ids;
    }
    void add(const QString& id, int at)
    {
        store.insert(at, { id, u"Approve "_s + id });
        rows.sync(store);
    }
    // Takes the pointer out of the page.
    void leave() const { UserPointer::over(outside).move(); }
};
// The shown buttons Tab reaches from `before`, in order, until it comes round again.
QStringList buttonsAfter(QWidget* before)
{
    QStringList order;
    for (QWidget* at = before->nextInFocusChain(); at != before; at = at->nextInFocusChain()) {
        if (auto* button = qobject_cast<QPushButton*>(at); button && !button->isHidden())
            order << button->text();
    }
    return order;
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

    // Tab goes down the rows as they show, between what stands before and after the list: a row made since, one moved
    // up and one drawn again are reached in their places, not where Qt put them in the chain (a new widget last).
    void tabFollowsTheRows()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QPushButton(u"before"_s, &window);
        layout->addWidget(before);
        auto* list = new QWidget(&window);
        layout->addWidget(list);
        auto* after = new QPushButton(u"after"_s, &window);
        layout->addWidget(after);
        KeyedRows<Seed, ButtonRow> rows(new QVBoxLayout(list), 0, [list](const Seed& seed) {
            return new ButtonRow(
                seed, [](const Seed&) {}, list);
        });
        rows.sync(seeds(0, 3, u"approve "_s));
        QCOMPARE(buttonsAfter(before), (QStringList { "approve 0", "approve 1", "approve 2", "after" }));

        // A new row first, the last one moved up, the middle one's record changed.
        rows.sync({ { u"9"_s, u"approve 9"_s },
                    { u"2"_s, u"approve 2"_s },
                    { u"0"_s, u"approve 0"_s },
                    { u"1"_s, u"changed 1"_s } });
        QCOMPARE(buttonsAfter(before), (QStringList { "approve 9", "approve 2", "approve 0", "changed 1", "after" }));
    }

    // A list made after its window, on a page shown later, stands at the chain's end itself: its rows are still reached
    // where they show, between what stands before and after the pages.
    void tabFollowsTheRowsOfAListMadeLater()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QPushButton(u"before"_s, &window);
        layout->addWidget(before);
        auto* pages = new QStackedWidget(&window);
        layout->addWidget(pages);
        auto* after = new QPushButton(u"after"_s, &window);
        layout->addWidget(after);
        pages->addWidget(new QPushButton(u"other page"_s));
        auto* list = new QWidget;
        pages->addWidget(list);
        pages->setCurrentWidget(list);
        KeyedRows<Seed, ButtonRow> rows(new QVBoxLayout(list), 0, [list](const Seed& seed) {
            return new ButtonRow(
                seed, [](const Seed&) {}, list);
        });
        rows.sync(seeds(0, 2, u"approve "_s));
        QCOMPARE(buttonsAfter(before), (QStringList { "approve 0", "approve 1", "after" }));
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

    // Two clicks 0.7 s apart on Approve, the pointer resting on it: the decided row keeps its place, dimmed and off,
    // with what decided it, so the second click lands on it and decides nothing. A row that arrives meanwhile waits
    // too. When the pointer leaves the page the rows take their new places.
    void aDecidedRowKeepsItsPlaceUntilThePointerLeaves()
    {
        Board board({ u"a"_s, u"b"_s, u"c"_s });
        QVERIFY(QTest::qWaitForWindowExposed(&board.window, TestWait::timeoutMs));
        int afterHold = 0;
        board.rows.setAfterHold([&afterHold] { ++afterHold; });
        QPointer<ButtonRow> decided = board.row(u"a"_s);
        const UserPointer approve = UserPointer::over(decided->button());
        const QRect places[] = { decided->geometry(), board.row(u"b"_s)->geometry() };
        approve.move();
        approve.click();
        QCOMPARE(board.acted, QStringList { u"a"_s });
        QVERIFY(board.rows.isHolding());
        QCOMPARE(board.shown(), (QStringList { u"a"_s, u"b"_s, u"c"_s }));
        QVERIFY(!decided->isEnabled());
        auto* veil = decided->findChild<QWidget*>(u"rowVeil"_s);
        QVERIFY(veil && veil->isVisible());
        auto* outcome = veil->findChild<StatusPill*>();
        QVERIFY(outcome);
        QCOMPARE(outcome->text(), u"approved"_s);

        board.add(u"new"_s, 0);
        QCOMPARE(board.shown(), (QStringList { u"a"_s, u"b"_s, u"c"_s }));
        approve.click(700);
        QCOMPARE(board.acted, QStringList { u"a"_s });
        QCOMPARE(decided->geometry(), places[0]);
        QCOMPARE(board.row(u"b"_s)->geometry(), places[1]);
        QCOMPARE(afterHold, 0);

        board.leave();
        QVERIFY(!board.rows.isHolding());
        QCOMPARE(board.shown(), (QStringList { u"new"_s, u"b"_s, u"c"_s }));
        QCOMPARE(afterHold, 1);
        QTRY_VERIFY(!decided);
        QTRY_COMPARE(board.row(u"b"_s)->geometry(), places[1]);
        QVERIFY(board.row(u"b"_s)->isEnabled());
    }

    // A change waits only while it would move what the pointer is over: rows at or above the pointer, or anything
    // while the pointer is below the list. Typing means the pointer is not about to click.
    void changesWaitOnlyWhereTheyWouldMoveWhatThePointerIsOver_data()
    {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<bool>("typedSince");
        QTest::addColumn<QStringList>("next");
        QTest::addColumn<bool>("held");
        const QStringList gone { u"a"_s, u"c"_s };
        QTest::newRow("row above the pointer goes") << u"c"_s << false << QStringList { u"b"_s, u"c"_s } << true;
        QTest::newRow("row under the pointer goes") << u"b"_s << false << gone << true;
        QTest::newRow("rows reordered") << u"c"_s << false << QStringList { u"b"_s, u"a"_s, u"c"_s } << true;
        QTest::newRow("row added, pointer below the list")
            << u"below"_s << false << QStringList { u"a"_s, u"b"_s, u"c"_s, u"d"_s } << true;
        QTest::newRow("row below the pointer goes") << u"a"_s << false << QStringList { u"a"_s, u"c"_s } << false;
        QTest::newRow("row added below the pointer")
            << u"c"_s << false << QStringList { u"a"_s, u"b"_s, u"c"_s, u"d"_s } << false;
        QTest::newRow("pointer beside the page") << u"outside"_s << false << gone << false;
        QTest::newRow("key typed since the pointer moved") << u"c"_s << true << gone << false;
    }
    void changesWaitOnlyWhereTheyWouldMoveWhatThePointerIsOver()
    {
        QFETCH(QString, pointer);
        QFETCH(bool, typedSince);
        QFETCH(QStringList, next);
        QFETCH(bool, held);
        Board board({ u"a"_s, u"b"_s, u"c"_s });
        QVERIFY(QTest::qWaitForWindowExposed(&board.window, TestWait::timeoutMs));
        const QStringList before = board.shown();
        if (pointer == u"outside"_s)
            board.leave();
        else if (pointer == u"below"_s)
            UserPointer::over(board.page->viewport(), QPoint(50, board.page->viewport()->height() - 10)).move();
        else
            UserPointer::over(board.row(pointer)).move();
        if (typedSince)
            QTest::keyClick(&board.window, Qt::Key_A);
        board.store.clear();
        for (const QString& id : next)
            board.store.append({ id, id });
        board.rows.sync(board.store);
        QCOMPARE(board.rows.isHolding(), held);
        QCOMPARE(board.shown(), held ? before : next);
        board.leave();
        QCOMPARE(board.shown(), next);
    }

    // A row whose record a click changed in place (a work item moved on, its button now moves it further) is off until
    // the pointer leaves: the second click of a slow double click moves it once.
    void aRowChangedByItsClickIsOffUntilThePointerLeaves()
    {
        Board board({ u"a"_s, u"b"_s });
        QVERIFY(QTest::qWaitForWindowExposed(&board.window, TestWait::timeoutMs));
        board.decide = [&board](const Seed& seed) { board.store[board.store.indexOf(seed)].text += u"+"_s; };
        const UserPointer advance = UserPointer::over(board.row(u"a"_s)->button());
        advance.move();
        advance.click();
        advance.click(700);
        QCOMPARE(board.acted, QStringList { u"a"_s });
        QCOMPARE(board.row(u"a"_s)->button()->text(), u"Approve a+"_s);
        QVERIFY(!board.row(u"a"_s)->isEnabled());
        board.leave();
        QVERIFY(board.row(u"a"_s)->isEnabled());
        QVERIFY(!board.row(u"a"_s)->findChild<QWidget*>(u"rowVeil"_s));
    }

    // A pointer left resting over the list lets the rows move after a few seconds.
    void aHoldEndsWhenItsTimeRunsOut()
    {
        RowHold::setLimit(std::chrono::milliseconds(50));
        const auto restore = qScopeGuard([] { RowHold::setLimit(std::chrono::seconds(3)); });
        Board board({ u"a"_s, u"b"_s });
        QVERIFY(QTest::qWaitForWindowExposed(&board.window, TestWait::timeoutMs));
        const UserPointer approve = UserPointer::over(board.row(u"a"_s)->button());
        approve.move();
        approve.click();
        QVERIFY(board.rows.isHolding());
        QTRY_COMPARE_WITH_TIMEOUT(board.shown(), QStringList { u"b"_s }, 15000);
    }

    // The second press of a quick double click reaches no row button, whether its row was made or drawn again.
    void aDoubleClickOnARowButtonActsOnce()
    {
        Board board({ u"a"_s });
        QVERIFY(QTest::qWaitForWindowExposed(&board.window, TestWait::timeoutMs));
        board.decide = [](const Seed&) {};
        UserPointer::over(board.row(u"a"_s)->button()).doubleClick();
        QCOMPARE(board.acted.size(), 1);
    }
};

PAVONET_TEST_CLASS(TestKeyedRows)
#include "TestKeyedRows.moc"
