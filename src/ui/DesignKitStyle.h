#pragma once

#include <QProxyStyle>

// The design kit's look for the standard controls, applied to the whole application once at start: push buttons
// as rounded pills (the default one in the primary button colour, a checked segment on the panel colour, a disabled
// one faded to a neutral fill), line edits, multi-line fields and combo boxes as rounded fields, rounded check boxes
// and radio buttons, menus and tooltips on the panel colour with a hairline, and thin scroll bars without arrow
// buttons. Colours come from the palette the
// theme sets per appearance, so light and dark follow the window. A control with a style sheet of its own keeps it.
class DesignKitStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    // A button with this property set true is a segment of a SegmentedControl: only its checked state is filled.
    static constexpr const char* segmentProperty = "designKitSegment";
    static constexpr int scrollBarExtent = 10;
    static constexpr int radius = 7;

    DesignKitStyle();

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
