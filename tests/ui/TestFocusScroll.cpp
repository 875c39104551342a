#include "ui/FocusScroll.h"

#include "TestRegistry.h"
#include "TestWait.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace TestFocusScrollFile {
namespace {
using namespace Qt::StringLiterals;

// Where `widget` shows in the area's visible part.
QRect shownIn(const QScrollArea& area, const QWidget* widget)
{
    return { widget->mapTo(area.viewport(), QPoint(0, 0)), widget->size() };
}
} // namespace

class TestFocusScroll final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FocusScroll::install(); }

    // A multi-line field below the visible part of a pane, reached by Tab from outside the pane (a note under a
    // browser view): all of it comes into view, not only its first line, where its caret is; one taller than the pane
    // shows from its top.
    void aFieldTabReachesShowsWhole_data()
    {
        QTest::addColumn<int>("fieldHeight");
        QTest::newRow("shorter than the pane") << 150;
        QTest::newRow("taller than the pane") << 300;
    }
    void aFieldTabReachesShowsWhole()
    {
        QFETCH(int, fieldHeight);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QPushButton(u"Open"_s, &window);
        column->addWidget(before);
        QScrollArea area(&window);
        area.setFocusPolicy(Qt::NoFocus);
        area.setWidgetResizable(true);
        area.setFixedHeight(200);
        column->addWidget(&area);
        auto* content = new QWidget(&area);
        auto* rows = new QVBoxLayout(content);
        rows->addSpacing(600);
        auto* note = new QPlainTextEdit(content);
        note->setTabChangesFocus(true);
        note->setFixedHeight(fieldHeight);
        rows->addWidget(note);
        rows->addSpacing(400);
        area.setWidget(content);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window, TestWait::timeoutMs));

        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), note);
        const QRect shown = shownIn(area, note);
        if (fieldHeight < area.viewport()->height())
            QVERIFY2(area.viewport()->rect().contains(shown), qPrintable(u"%1 px from the top"_s.arg(shown.top())));
        else
            QCOMPARE(shown.top(), 0);
    }
};

PAVONET_TEST_CLASS(TestFocusScroll)
} // namespace TestFocusScrollFile
#include "TestFocusScroll.moc"
