#include "ui/FocusOutline.h"

#include "TestRegistry.h"
#include "TestWait.h"
#include "ui/Contrast.h"
#include "ui/FocusRing.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace TestFocusOutlineFile {
namespace {
using namespace Qt::StringLiterals;

// A search field as the screens draw one: a frameless field with a magnifier in a box 30 high that paints the field,
// after a button.
struct SearchBox
{
    QWidget window;
    QPushButton* before = new QPushButton(u"Agents"_s, &window);
    QWidget* box = new QWidget(&window);
    QLineEdit* field = new QLineEdit(box);

    SearchBox()
    {
        auto* row = new QHBoxLayout(&window);
        row->addWidget(before);
        row->addWidget(box);
        box->setFixedSize(210, 30);
        auto* inside = new QHBoxLayout(box);
        inside->setContentsMargins(9, 0, 9, 0);
        inside->addWidget(new QLabel(u"⌕"_s, box));
        field->setFrame(false);
        inside->addWidget(field, 1);
        FocusOutline::around(field, box, 8);
        window.show();
    }

    // The box's left edge, halfway down, as drawn: where the ring runs, outside the field.
    QColor edge() const { return box->grab().toImage().pixelColor(1, box->height() / 2); }
};
} // namespace

class TestFocusOutline final : public QObject
{
    Q_OBJECT

private slots:
    // Tab into a frameless field rings the whole box it sits in, as a framed field rings its edge; leaving takes the
    // ring away, and a click into the field (which shows its caret where it was clicked) draws none.
    void aFieldTabReachesRingsItsBox()
    {
        SearchBox s;
        QVERIFY(QTest::qWaitForWindowActive(&s.window, TestWait::timeoutMs));
        s.before->setFocus(Qt::TabFocusReason);
        const QColor plain = s.edge();
        QTest::keyClick(s.window.windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s.field);
        // The ring's colour, blended into the box's edge.
        QVERIFY2(Contrast::ratio(s.edge(), plain) >= 1.5, qPrintable(s.edge().name()));
        QVERIFY(Contrast::ratio(s.edge(), FocusRing::colour(s.field))
                < Contrast::ratio(plain, FocusRing::colour(s.field)));

        QTest::keyClick(s.window.windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), s.before);
        QCOMPARE(s.edge(), plain);

        QTest::mouseClick(s.field, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), s.field);
        QCOMPARE(s.edge(), plain);
    }
};

PAVONET_TEST_CLASS(TestFocusOutline)
} // namespace TestFocusOutlineFile
#include "TestFocusOutline.moc"
