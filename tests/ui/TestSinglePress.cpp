#include "ui/SinglePress.h"

#include "TestRegistry.h"
#include "doubles/HeldKey.h"
#include "doubles/UserPointer.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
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
        QTest::newRow("button: held Return") << false << false << Gesture::HeldReturn << 1;
        QTest::newRow("stepping button: two clicks") << false << true << Gesture::TwoClicks << 2;
        QTest::newRow("stepping button: double click") << false << true << Gesture::DoubleClick << 2;
        QTest::newRow("stepping button: triple click") << false << true << Gesture::TripleClick << 3;
        QTest::newRow("stepping button: held Space") << false << true << Gesture::HeldSpace << 9;
        QTest::newRow("stepping button: held Return") << false << true << Gesture::HeldReturn << 9;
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

    // A focused button takes Return and Enter as it takes Space, once per press, whatever kind of button it is; in a
    // dialog the push buttons keep Qt's own handling and a box leaves them to the default button.
    void aFocusedButtonActsOnReturnAndEnter_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("acts");
        QTest::addColumn<int>("defaultActs");
        QTest::newRow("push button, Return") << u"push"_s << int(Qt::Key_Return) << 0 << 1 << 0;
        QTest::newRow("push button, keypad Enter")
            << u"push"_s << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1 << 0;
        QTest::newRow("tool button, Return") << u"tool"_s << int(Qt::Key_Return) << 0 << 1 << 0;
        QTest::newRow("checkable pill, Enter") << u"pill"_s << int(Qt::Key_Enter) << 0 << 1 << 0;
        QTest::newRow("push button, Ctrl+Return")
            << u"push"_s << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0 << 0;
        QTest::newRow("dialog's push button, Return") << u"dialog push"_s << int(Qt::Key_Return) << 0 << 1 << 0;
        QTest::newRow("dialog's tool button, Return") << u"dialog tool"_s << int(Qt::Key_Return) << 0 << 1 << 0;
        QTest::newRow("dialog's check box, Return") << u"dialog box"_s << int(Qt::Key_Return) << 0 << 0 << 1;
    }

    void aFocusedButtonActsOnReturnAndEnter()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, acts);
        QFETCH(int, defaultActs);
        std::unique_ptr<QWidget> window(kind.startsWith(u"dialog"_s) ? new QDialog : new QWidget);
        auto* layout = new QVBoxLayout(window.get());
        auto* fallback = new QPushButton(u"Default"_s, window.get());
        fallback->setDefault(kind.startsWith(u"dialog"_s));
        QAbstractButton* button = nullptr;
        if (kind.endsWith(u"tool"_s))
            button = new QToolButton(window.get());
        else if (kind.endsWith(u"box"_s))
            button = new QCheckBox(window.get());
        else
            button = new QPushButton(window.get());
        button->setText(u"Act"_s);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setCheckable(kind == u"pill"_s || kind.endsWith(u"box"_s));
        layout->addWidget(button);
        layout->addWidget(fallback);
        int acted = 0;
        int defaulted = 0;
        connect(button, &QAbstractButton::clicked, window.get(), [&acted] { ++acted; });
        connect(fallback, &QAbstractButton::clicked, window.get(), [&defaulted] { ++defaulted; });
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());

        QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(acted, acts);
        QCOMPARE(defaulted, defaultActs);
        QCOMPARE(button->isChecked(), button->isCheckable() && acts == 1);
    }
};

PAVONET_TEST_CLASS(TestSinglePress)
#include "TestSinglePress.moc"
