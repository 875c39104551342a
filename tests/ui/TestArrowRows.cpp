#include "ui/ArrowRows.h"

#include "TestRegistry.h"
#include "TestWait.h"
#include "ui/ClickArea.h"
#include "ui/FocusScroll.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace TestArrowRowsFile {
namespace {
using namespace Qt::StringLiterals;

constexpr int rowHeight = 40;

// A button, a list of rows 40 px high that shows five at once, and a button after it, as a lens shows its
// conversations before "Open Work Console".
struct Screen
{
    QWidget window;
    QPushButton* before = new QPushButton(u"Filter"_s, &window);
    QScrollArea* area = new QScrollArea(&window);
    QWidget* list = new QWidget(area);
    QVBoxLayout* rows = new QVBoxLayout(list);
    QPushButton* after = new QPushButton(u"Open Work Console"_s, &window);
    QStringList pressed;

    explicit Screen(int count)
    {
        before->setObjectName(before->text());
        after->setObjectName(after->text());
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(area);
        column->addWidget(after);
        area->setFocusPolicy(Qt::NoFocus);
        area->setWidgetResizable(true);
        area->setFixedHeight(5 * rowHeight + 2 * area->frameWidth());
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        area->setWidget(list);
        add(0, count);
        ArrowRows::install(list);
        FocusScroll::install();
        window.resize(300, 400);
        window.show();
    }

    // Rows `first` to `first + count - 1`, at the list's end.
    void add(int first, int count)
    {
        for (int n = first; n < first + count; ++n) {
            const QString name = u"row %1"_s.arg(n);
            auto* row = new ClickArea([this, name] { pressed << name; }, list);
            row->setObjectName(name);
            row->setAccessibleName(name);
            row->setFixedHeight(rowHeight);
            rows->addWidget(row);
        }
    }

    QWidget* row(int n) const { return list->findChild<QWidget*>(u"row %1"_s.arg(n)); }

    // The focus after a key typed into the window, as a user types it.
    QString type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(window.windowHandle(), key, modifiers);
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName() : u"nothing"_s;
    }

    bool inView(const QWidget* widget) const
    {
        const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        return area->viewport()->rect().contains(shown);
    }
};
} // namespace

class TestArrowRows final : public QObject
{
    Q_OBJECT

private slots:
    // Tab reaches the list once, on the row the keyboard was last on; the arrows move through the rows, typed one at a
    // time, and bring those behind the visible part into view.
    void tabReachesTheListOnceAndTheArrowsItsRows()
    {
        Screen s(30);
        QVERIFY(QTest::qWaitForWindowActive(&s.window, TestWait::timeoutMs));
        s.before->setFocus(Qt::TabFocusReason);
        QCOMPARE(s.type(Qt::Key_Tab), u"row 0"_s);
        QCOMPARE(s.type(Qt::Key_Tab), u"Open Work Console"_s);
        QCOMPARE(s.type(Qt::Key_Tab, Qt::ShiftModifier), u"row 0"_s);

        for (int n = 1; n <= 7; ++n)
            QCOMPARE(s.type(Qt::Key_Down), u"row %1"_s.arg(n));
        QVERIFY(s.inView(s.row(7)));
        QCOMPARE(s.type(Qt::Key_PageDown), u"row 11"_s);
        QVERIFY(s.inView(s.row(11)));
        QCOMPARE(s.type(Qt::Key_End), u"row 29"_s);
        QVERIFY(s.inView(s.row(29)));
        QCOMPARE(s.type(Qt::Key_Down), u"row 29"_s);
        // Out and back: the list keeps its place, and the row the keyboard was on.
        QCOMPARE(s.type(Qt::Key_Tab), u"Open Work Console"_s);
        QCOMPARE(s.type(Qt::Key_Tab, Qt::ShiftModifier), u"row 29"_s);
        QCOMPARE(s.type(Qt::Key_Tab, Qt::ShiftModifier), u"Filter"_s);
        QCOMPARE(s.type(Qt::Key_Tab), u"row 29"_s);
        QCOMPARE(s.type(Qt::Key_PageUp), u"row 25"_s);
        QCOMPARE(s.type(Qt::Key_Up), u"row 24"_s);
        QCOMPARE(s.type(Qt::Key_Home), u"row 0"_s);
        QCOMPARE(s.area->verticalScrollBar()->value(), 0);

        QCOMPARE(s.type(Qt::Key_Return), u"row 0"_s);
        QCOMPARE(s.type(Qt::Key_Down), u"row 1"_s);
        QCOMPARE(s.type(Qt::Key_Space), u"row 1"_s);
        QCOMPARE(s.pressed, (QStringList { u"row 0"_s, u"row 1"_s }));
    }

    // Rows made while the list shows (the next screenful) join it without becoming stops; when the row Tab reached
    // goes, the top row takes its place. A screen reader finds every row as a button it can focus.
    void rowsMadeOrGoneLaterKeepTheListOneStop()
    {
        Screen s(8);
        QVERIFY(QTest::qWaitForWindowActive(&s.window, TestWait::timeoutMs));
        s.before->setFocus(Qt::TabFocusReason);
        s.type(Qt::Key_Tab);
        QCOMPARE(s.type(Qt::Key_End), u"row 7"_s);
        s.add(8, 12);
        ArrowRows::settle(s.list);
        QCOMPARE(s.type(Qt::Key_Tab), u"Open Work Console"_s);
        QCOMPARE(s.type(Qt::Key_Tab, Qt::ShiftModifier), u"row 7"_s);
        QCOMPARE(s.type(Qt::Key_End), u"row 19"_s);
        for (int n = 0; n < 20; ++n) {
            QAccessibleInterface* row = QAccessible::queryAccessibleInterface(s.row(n));
            QCOMPARE(row->role(), QAccessible::Button);
            QVERIFY2(row->state().focusable, qPrintable(s.row(n)->objectName()));
        }

        s.before->setFocus(Qt::TabFocusReason);
        delete s.row(19);
        ArrowRows::settle(s.list);
        QCOMPARE(s.type(Qt::Key_Tab), u"row 0"_s);
        QCOMPARE(s.type(Qt::Key_Tab), u"Open Work Console"_s);
    }
};

PAVONET_TEST_CLASS(TestArrowRows)
} // namespace TestArrowRowsFile
#include "TestArrowRows.moc"
