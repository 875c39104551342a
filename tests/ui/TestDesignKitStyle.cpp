#include "ui/DesignKitStyle.h"

#include "TestRegistry.h"
#include "ui/QorvTheme.h"
#include "ui/SegmentedControl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOption>
#include <QToolButton>
#include <QtTest>

class TestDesignKitStyle final : public QObject
{
    Q_OBJECT

private slots:
    // Thin bars without arrow buttons: the thumb spans the bar's share of the range and a click beside it pages.
    void scrollBarsAreThinAndHaveNoArrows()
    {
        DesignKitStyle style;
        QScrollBar bar(Qt::Vertical);
        bar.setStyle(&style);
        bar.setRange(0, 900);
        bar.setPageStep(100);
        bar.resize(style.pixelMetric(QStyle::PM_ScrollBarExtent), 400);
        QCOMPARE(bar.sizeHint().width(), DesignKitStyle::scrollBarExtent);

        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.pageStep = bar.pageStep();
        option.sliderPosition = 0;
        option.rect = bar.rect();
        const auto rect
            = [&](QStyle::SubControl part) { return style.subControlRect(QStyle::CC_ScrollBar, &option, part, &bar); };
        QVERIFY(rect(QStyle::SC_ScrollBarAddLine).isEmpty());
        QVERIFY(rect(QStyle::SC_ScrollBarSubLine).isEmpty());
        QCOMPARE(rect(QStyle::SC_ScrollBarSlider), QRect(0, 0, bar.width(), 40));
        option.sliderPosition = 900;
        QCOMPARE(rect(QStyle::SC_ScrollBarSlider).bottom(), 399);
        QCOMPARE(style.hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(4, 100), &bar),
                 QStyle::SC_ScrollBarSubPage);

        // A huge range keeps a thumb that can be grabbed.
        option.maximum = 2'000'000'000;
        option.sliderPosition = 0;
        QCOMPARE(rect(QStyle::SC_ScrollBarSlider).height(), style.pixelMetric(QStyle::PM_ScrollBarSliderMin));
    }

    void segmentsAreExclusiveAndReportTheirId()
    {
        SegmentedControl tabs;
        QPushButton* now = tabs.addSegment(QStringLiteral("Now"), 0);
        QPushButton* ram = tabs.addSegment(QStringLiteral("RAM"), 2);
        QSignalSpy clicked(tabs.group(), &QButtonGroup::idClicked);
        now->click();
        ram->click();
        QVERIFY(ram->isChecked());
        QVERIFY(!now->isChecked());
        QCOMPARE(clicked.size(), 2);
        QCOMPARE(clicked.last().first().toInt(), 2);
    }

    // Check boxes, multi-line fields and disabled buttons are drawn by the kit, not left to the base style.
    void standardControlsTakeTheKitsLook()
    {
        DesignKitStyle style;
        const QColor accent = QorvTheme::primaryBtn().resolve(QorvTheme::systemAppearance());
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
        };
        const auto holds = [&near](QWidget& widget, const QColor& colour) {
            const QImage shot = widget.grab().toImage();
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (near(shot.pixelColor(x, y), colour))
                        return true;
            return false;
        };

        QCheckBox box(QStringLiteral("Capture system audio"));
        box.setStyle(&style);
        box.resize(box.sizeHint());
        QVERIFY(!holds(box, accent));
        box.setChecked(true);
        QVERIFY(holds(box, accent));

        // A disabled default button loses its accent: it must not look more active than an enabled one.
        QPushButton send(QStringLiteral("Send"));
        send.setStyle(&style);
        send.setDefault(true);
        send.resize(120, 32);
        QVERIFY(holds(send, accent));
        send.setEnabled(false);
        QVERIFY(!holds(send, accent));

        // A framed multi-line field has rounded corners like the single-line ones: its corner pixel is not its fill.
        QWidget window;
        QPalette backdrop = window.palette();
        backdrop.setColor(QPalette::Window, Qt::red);
        window.setPalette(backdrop);
        window.setAutoFillBackground(true);
        auto* note = new QPlainTextEdit(&window);
        note->setStyle(&style);
        note->setGeometry(10, 10, 200, 80);
        window.resize(220, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::timeoutMs));
        const QImage shot = window.grab().toImage();
        QCOMPARE(shot.pixelColor(10, 10), QColor(Qt::red));
        QVERIFY(shot.pixelColor(40, 50) != QColor(Qt::red));
    }

    // A focus the keyboard moved shows as the kit's ring round the whole tool button, where the base style drew a pale
    // tile inside it; a focus no key moved shows none.
    void keyboardFocusShowsTheKitsRing()
    {
        DesignKitStyle style;
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* gear = new QToolButton(&window);
        gear->setStyle(&style);
        gear->setAutoRaise(true);
        gear->setFixedSize(24, 24);
        gear->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(gear);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window, TestWait::timeoutMs));
        gear->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(gear->hasFocus());
        const QColor primary = QorvTheme::primary().resolve(QorvTheme::appearanceOf(gear));
        const auto ringed = [gear, &primary] {
            const QColor edge = gear->grab().toImage().pixelColor(1, gear->height() / 2);
            return std::abs(edge.red() - primary.red()) + std::abs(edge.green() - primary.green())
                + std::abs(edge.blue() - primary.blue())
                < 20;
        };
        QVERIFY(!ringed());
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        QVERIFY(ringed());
    }

    // A field's clear button takes the kit's icon; the field's own actions (a search field's magnifier) keep theirs.
    void onlyAFieldsClearButtonTakesTheKitsIcon()
    {
        DesignKitStyle style;
        QLineEdit search;
        QPixmap magnifier(16, 16);
        magnifier.fill(Qt::blue);
        QAction* leading = search.addAction(QIcon(magnifier), QLineEdit::LeadingPosition);
        const qint64 leadingIcon = leading->icon().cacheKey();
        search.setClearButtonEnabled(true);
        QAction* clear = search.findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
        QVERIFY(clear);
        const qint64 qtClearIcon = clear->icon().cacheKey();
        const QList<QToolButton*> buttons = search.findChildren<QToolButton*>();
        QCOMPARE(buttons.size(), 2);
        for (QToolButton* button : buttons)
            style.polish(button);
        QCOMPARE(leading->icon().cacheKey(), leadingIcon);
        QVERIFY(clear->icon().cacheKey() != qtClearIcon);
    }
};

PAVONET_TEST_CLASS(TestDesignKitStyle)
#include "TestDesignKitStyle.moc"
