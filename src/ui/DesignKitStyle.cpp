#include "ui/DesignKitStyle.h"

#include "ui/FocusRing.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/ThemeTint.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace {
constexpr int sliderMinimum = 24;
constexpr int fieldPadding = 6;

QColor kit(const ThemeColor& color, const QWidget* widget)
{
    return color.resolve(widget ? QorvTheme::appearanceOf(widget) : QorvTheme::systemAppearance());
}

void roundedRect(QPainter* painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& stroke,
                 qreal strokeWidth = 1)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF shape = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(shape, radius, radius);
    painter->fillPath(path, fill);
    if (stroke.alpha() > 0) {
        painter->setPen(QPen(stroke, strokeWidth));
        painter->drawPath(path);
    }
    painter->restore();
}

// A multi-line text field with a frame of its own (the composer draws its field frameless inside its card).
bool isFramedTextField(const QWidget* widget)
{
    const auto* frame = qobject_cast<const QFrame*>(widget);
    return frame && (qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
        && frame->frameShape() != QFrame::NoFrame;
}

void checkMark(QPainter* painter, const QRectF& box, const QColor& color)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal s = box.width();
    painter->drawPolyline(
        QPolygonF({ box.topLeft() + QPointF(s * 0.25, s * 0.52), box.topLeft() + QPointF(s * 0.43, s * 0.70),
                    box.topLeft() + QPointF(s * 0.76, s * 0.32) }));
    painter->restore();
}

bool isSegment(const QWidget* widget)
{
    return widget && widget->property(DesignKitStyle::segmentProperty).toBool();
}

void drawChevron(QPainter* painter, const QRect& area, const QColor& color)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = QRectF(area).center();
    painter->drawPolyline(QPolygonF({ c + QPointF(-3.5, -1.5), c + QPointF(0, 2), c + QPointF(3.5, -1.5) }));
    painter->restore();
}
} // namespace

DesignKitStyle::DesignKitStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void DesignKitStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // The rounded frame draws the field's fill; a square viewport filling itself would cover its corners.
    if (isFramedTextField(widget))
        static_cast<QAbstractScrollArea*>(widget)->viewport()->setAutoFillBackground(false);
    // A field's clear button gets its icon from Qt once: after a switch to dark it kept the grey made for light, at
    // 2.8:1 on the dark panel. It takes the kit's quiet icon colour of the appearance it shows in, and follows it.
    // Only the clear button: a field's own leading or trailing actions (a search field's magnifier) keep their icons.
    if (auto* clear = qobject_cast<QToolButton*>(widget); clear && clear->inherits("QLineEditIconButton")
        && clear->defaultAction() && clear->defaultAction()->objectName() == u"_q_qlineeditclearaction") {
        ThemeTint::follow(clear, QStringLiteral("icon"),
                          [action = QPointer<QAction>(clear->defaultAction())](Appearance appearance) {
                              if (action)
                                  action->setIcon(Icon::icon(QStringLiteral("xmark.circle.fill"),
                                                             QorvTheme::muted().resolve(appearance), 16));
                          });
    }
}

void DesignKitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    const bool enabled = option->state & State_Enabled;
    switch (element) {
    case PE_FrameDefaultButton:
        return;
    case PE_PanelButtonCommand: {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        const bool down = option->state & (State_Sunken);
        const bool on = option->state & State_On;
        const bool hover = enabled && (option->state & State_MouseOver);
        QColor fill;
        QColor stroke;
        if (isSegment(widget)) {
            // An unchosen segment shows the track under it.
            fill = on || down ? kit(QorvTheme::panel(), widget) : QColor(Qt::transparent);
            stroke = on || down ? kit(QorvTheme::border(), widget) : QColor(Qt::transparent);
        } else if (button && (button->features & QStyleOptionButton::DefaultButton)) {
            fill = kit(QorvTheme::primaryBtn(), widget);
            if (hover || down)
                fill = fill.lighter(down ? 90 : 112);
            stroke = Qt::transparent;
        } else {
            fill = kit(on ? QorvTheme::hover() : QorvTheme::panelSecondary(), widget);
            if (hover || down)
                fill = kit(QorvTheme::hover(), widget);
            if (down)
                fill = fill.darker(106);
            stroke = kit(QorvTheme::border(), widget);
        }
        if (!enabled && !(isSegment(widget) && !on && !down)) {
            // Disabled looks quieter than any enabled button, the default one included: no accent, faded.
            fill = withOpacity(kit(QorvTheme::panelSecondary(), widget), 0.6);
            stroke = withOpacity(kit(QorvTheme::border(), widget), 0.6);
        }
        roundedRect(painter, option->rect, radius, fill, stroke);
        // The panel replaces the base style's, and with it the ring that shows where Tab went: white on the default
        // button's fill, where the primary colour would not show.
        if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
            roundedRect(painter, QRectF(option->rect).adjusted(1, 1, -1, -1), radius - 1, Qt::transparent,
                        FocusRing::colour(widget, fill), 1.5);
        return;
    }
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton: {
        const bool radio = element == PE_IndicatorRadioButton;
        const bool on = option->state & (State_On | State_NoChange);
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal corner = radio ? box.width() / 2 : 4;
        QColor fill = kit(on ? QorvTheme::primaryBtn() : QorvTheme::panel(), widget);
        QColor stroke = on ? fill : kit(QorvTheme::muted(), widget);
        if (!enabled) {
            fill = withOpacity(fill, 0.45);
            stroke = withOpacity(stroke, 0.45);
        }
        roundedRect(painter, box, corner, fill, stroke);
        if (option->state & State_HasFocus) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(kit(QorvTheme::primary(), widget), 1.5));
            painter->drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), corner + 1.5, corner + 1.5);
            painter->restore();
        }
        const QColor mark = enabled ? QColor(Qt::white) : withOpacity(Qt::white, 0.7);
        if (radio && on) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark);
            painter->drawEllipse(box.center(), box.width() * 0.2, box.width() * 0.2);
            painter->restore();
        } else if (option->state & State_NoChange) {
            painter->fillRect(QRectF(box.left() + box.width() * 0.25, box.center().y() - 1, box.width() * 0.5, 2),
                              mark);
        } else if (on) {
            checkMark(painter, box, mark);
        }
        return;
    }
    case PE_PanelMenu:
    case PE_FrameMenu:
    case PE_PanelTipLabel: {
        // Square: a popup has no see-through corners on a desktop without a compositor. The menu's frame comes
        // after its items, so it only outlines.
        painter->save();
        if (element != PE_FrameMenu)
            painter->fillRect(option->rect, kit(QorvTheme::panel(), widget));
        painter->setPen(QPen(kit(QorvTheme::border(), widget), 1));
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    }
    case PE_Frame:
        if (isFramedTextField(widget)) {
            const bool focused = option->state & State_HasFocus;
            const QColor fill = kit(enabled ? QorvTheme::panel() : QorvTheme::panelSecondary(), widget);
            roundedRect(painter, option->rect, radius, fill,
                        kit(focused ? QorvTheme::primary() : QorvTheme::border(), widget));
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    case PE_PanelLineEdit: {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (!frame || frame->lineWidth <= 0) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const bool focused = option->state & State_HasFocus;
        QColor fill = kit(QorvTheme::panel(), widget);
        QColor stroke = kit(focused ? QorvTheme::primary() : QorvTheme::border(), widget);
        if (!enabled)
            fill = kit(QorvTheme::panelSecondary(), widget);
        roundedRect(painter, option->rect, radius, fill, stroke);
        return;
    }
    case PE_FrameLineEdit:
        // The panel above draws the frame too.
        return;
    case PE_FrameFocusRect:
        // The base style's mark of the focus is a pale tile that hardly shows on the kit's surfaces: the kit's ring
        // instead. A check box or radio button rings its box.
        if (!(option->state & State_KeyboardFocusChange) || qobject_cast<const QCheckBox*>(widget)
            || qobject_cast<const QRadioButton*>(widget))
            return;
        roundedRect(painter, QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), radius - 2, Qt::transparent,
                    widget ? FocusRing::colour(widget) : kit(QorvTheme::primary(), widget), 1.5);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void DesignKitStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (element == CE_MenuItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item && (item->state & State_Selected) && (item->state & State_Enabled)
            && item->menuItemType != QStyleOptionMenuItem::Separator) {
            // The row under the pointer on the hover fill, its text keeping its colour, as the kit's lists do.
            roundedRect(painter, QRectF(item->rect).adjusted(3, 1, -3, -1), 5, kit(QorvTheme::hover(), widget),
                        Qt::transparent);
            QStyleOptionMenuItem plain = *item;
            plain.state &= ~State_Selected;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
    }
    if (element == CE_PushButton) {
        // A flat button has no panel, and so none of the panel's ring: it draws the ring over itself.
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (button && (button->features & QStyleOptionButton::Flat) && (option->state & State_HasFocus)
            && (option->state & State_KeyboardFocusChange)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            roundedRect(painter, QRectF(option->rect).adjusted(1, 1, -1, -1), radius - 1, Qt::transparent,
                        kit(QorvTheme::primary(), widget), 1.5);
            return;
        }
    }
    if (element == CE_PushButtonLabel) {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (button && (button->features & QStyleOptionButton::DefaultButton) && !isSegment(widget)
            && !(button->features & QStyleOptionButton::Flat) && (button->state & State_Enabled)) {
            QStyleOptionButton white = *button;
            white.palette.setColor(QPalette::ButtonText, Qt::white);
            QProxyStyle::drawControl(element, &white, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void DesignKitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!bar)
            return;
        const QRect slider = subControlRect(control, option, SC_ScrollBarSlider, widget);
        if (slider.isEmpty() || bar->maximum == bar->minimum)
            return;
        const bool active = bar->state & (State_MouseOver | State_Sunken);
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const QRectF thumb = QRectF(slider).adjusted(horizontal ? 1 : 2, horizontal ? 2 : 1, horizontal ? -1 : -2,
                                                     horizontal ? -2 : -1);
        const qreal round = (horizontal ? thumb.height() : thumb.width()) / 2;
        roundedRect(painter, thumb, round, withOpacity(kit(QorvTheme::muted(), widget), active ? 0.75 : 0.45),
                    Qt::transparent);
        return;
    }
    if (control == CC_ToolButton) {
        // The ring goes round the whole button, as on the kit's other buttons, not round a tile inside it.
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (tool && (tool->state & State_HasFocus) && (tool->state & State_KeyboardFocusChange)) {
            QStyleOptionToolButton unfocused = *tool;
            unfocused.state &= ~State_HasFocus;
            QProxyStyle::drawComplexControl(control, &unfocused, painter, widget);
            roundedRect(painter, QRectF(tool->rect).adjusted(1, 1, -1, -1), radius - 1, Qt::transparent,
                        widget ? FocusRing::colour(widget) : kit(QorvTheme::primary(), widget), 1.5);
            return;
        }
    }
    if (control == CC_ComboBox) {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (!combo || !combo->frame) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const bool enabled = option->state & State_Enabled;
        const bool hover = enabled && (option->state & State_MouseOver);
        QColor fill;
        QColor stroke = kit(
            (option->state & State_HasFocus) && combo->editable ? QorvTheme::primary() : QorvTheme::border(), widget);
        if (combo->editable)
            fill = kit(QorvTheme::panel(), widget);
        else
            fill = kit(hover ? QorvTheme::hover() : QorvTheme::panelSecondary(), widget);
        if (!enabled)
            fill = withOpacity(fill, 0.5);
        roundedRect(painter, option->rect, radius, fill, stroke);
        // A picker shows where Tab went as a button does.
        if (!combo->editable && (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
            roundedRect(painter, QRectF(option->rect).adjusted(1, 1, -1, -1), radius - 1, Qt::transparent,
                        kit(QorvTheme::primary(), widget), 1.5);
        drawChevron(painter, subControlRect(control, option, SC_ComboBoxArrow, widget),
                    kit(QorvTheme::muted(), widget));
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect DesignKitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                     const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!bar)
            return {};
        // No arrow buttons: the groove is the whole bar.
        const QRect all = bar->rect;
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const int length = horizontal ? all.width() : all.height();
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        int sliderLength = length;
        if (range > 0)
            sliderLength = int(std::clamp<qint64>(qint64(bar->pageStep) * length / (range + bar->pageStep),
                                                  std::min(sliderMinimum, length), length));
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                  length - sliderLength, bar->upsideDown);
        const auto span = [&](int from, int size) {
            return horizontal ? QRect(all.x() + from, all.y(), size, all.height())
                              : QRect(all.x(), all.y() + from, all.width(), size);
        };
        switch (subControl) {
        case SC_ScrollBarAddLine:
        case SC_ScrollBarSubLine:
        case SC_ScrollBarFirst:
        case SC_ScrollBarLast:
            return {};
        case SC_ScrollBarGroove:
            return all;
        case SC_ScrollBarSlider:
            return span(start, sliderLength);
        case SC_ScrollBarSubPage:
            return span(0, start);
        case SC_ScrollBarAddPage:
            return span(start + sliderLength, length - start - sliderLength);
        default:
            return {};
        }
    }
    if (control == CC_ComboBox && subControl == SC_ComboBoxEditField) {
        QRect field = QProxyStyle::subControlRect(control, option, subControl, widget);
        return field.adjusted(fieldPadding - 2, 0, 0, 0);
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QRect DesignKitStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    if (element == SE_LineEditContents) {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (frame && frame->lineWidth > 0)
            rect.adjust(fieldPadding, 0, -fieldPadding, 0);
    }
    return rect;
}

QSize DesignKitStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_LineEdit) {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (frame && frame->lineWidth > 0)
            result += QSize(2 * fieldPadding, 6);
    } else if (type == CT_ComboBox) {
        result += QSize(fieldPadding, 4);
    }
    return result;
}

int DesignKitStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    case PM_ScrollBarSliderMin:
        return sliderMinimum;
    case PM_ButtonDefaultIndicator:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int DesignKitStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const
{
    if (hint == SH_ScrollBar_ContextMenu)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
