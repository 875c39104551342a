#include "ui/DesignKitStyle.h"

#include "TestRegistry.h"
#include "ui/SegmentedControl.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOption>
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
};

PAVONET_TEST_CLASS(TestDesignKitStyle)
#include "TestDesignKitStyle.moc"
