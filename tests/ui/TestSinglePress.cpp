#include "ui/SinglePress.h"

#include "TestRegistry.h"
#include "doubles/HeldKey.h"
#include "doubles/UserPointer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

enum class Gesture { TwoClicks, DoubleClick, TripleClick, HeldSpace, HeldReturn };
} // namespace

Q_DECLARE_METATYPE(Gesture)

class TestSinglePress final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SinglePress::install(); }

    // A control that writes or decides acts once per gesture; a stepping one on every press, click and repeat. The
    // held keys repeat 8 times, marked and unmarked in turn as a busy X11 desktop delivers them.
    void eachKindActsAsOftenAsItsGestureMeans_data()
    {
        QTest::addColumn<bool>("field");
        QTest::addColumn<bool>("stepping");
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<int>("acts");
        QTest::newRow("button: two clicks") << false << false << Gesture::TwoClicks << 2;
        QTest::newRow("button: double click") << false << false << Gesture::DoubleClick << 1;
        QTest::newRow("button: triple click") << false << false << Gesture::TripleClick << 1;
        QTest::newRow("button: held Space") << false << false << Gesture::HeldSpace << 1;
        QTest::newRow("stepping button: two clicks") << false << true << Gesture::TwoClicks << 2;
        QTest::newRow("stepping button: double click") << false << true << Gesture::DoubleClick << 2;
        QTest::newRow("stepping button: triple click") << false << true << Gesture::TripleClick << 3;
        QTest::newRow("stepping button: held Space") << false << true << Gesture::HeldSpace << 9;
        QTest::newRow("field: held Return") << true << false << Gesture::HeldReturn << 1;
        QTest::newRow("stepping field: held Return") << true << true << Gesture::HeldReturn << 9;
    }

    void eachKindActsAsOftenAsItsGestureMeans()
    {
        QFETCH(bool, field);
        QFETCH(bool, stepping);
        QFETCH(Gesture, gesture);
        QFETCH(int, acts);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* button = new QPushButton(u"Act"_s, &window);
        auto* line = new QLineEdit(&window);
        layout->addWidget(button);
        layout->addWidget(line);
        QWidget* control = field ? static_cast<QWidget*>(line) : button;
        if (stepping)
            SinglePress::countEveryPress(control);
        int acted = 0;
        connect(button, &QPushButton::clicked, &window, [&acted] { ++acted; });
        connect(line, &QLineEdit::returnPressed, &window, [&acted] { ++acted; });
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        control->setFocus();
        QTRY_VERIFY(control->hasFocus());

        const UserPointer pointer = UserPointer::over(control);
        switch (gesture) {
        case Gesture::TwoClicks:
            pointer.click();
            pointer.click();
            break;
        case Gesture::DoubleClick:
            pointer.doubleClick();
            break;
        case Gesture::TripleClick:
            pointer.tripleClick();
            break;
        case Gesture::HeldSpace:
            HeldKey::hold(Qt::Key_Space, 8);
            break;
        case Gesture::HeldReturn:
            HeldKey::hold(Qt::Key_Return, 8);
            break;
        }
        QCOMPARE(acted, acts);
    }
};

PAVONET_TEST_CLASS(TestSinglePress)
#include "TestSinglePress.moc"
