#include "ui/QorvTheme.h"

#include "ui/ThemeTint.h"

#include <QApplication>
#include <QWidget>

namespace {
const char* const forcedAppearanceProperty = "qorvAppearance";

Appearance s_systemAppearance = Appearance::Light;

std::optional<Appearance> forcedAppearance(const QWidget* widget)
{
    const QVariant forced = widget->property(forcedAppearanceProperty);
    if (!forced.isValid())
        return std::nullopt;
    // Anything but an explicit dark value draws light, as an unknown appearance does.
    return forced.toString() == QLatin1String("dark") ? Appearance::Dark : Appearance::Light;
}

// A palette change does not reach a widget whose own palette or style sheet sets every colour; this does.
void announce(const QWidgetList& widgets)
{
    for (QWidget* widget : widgets) {
        QEvent changed(ThemeTint::appearanceChangeEvent());
        QCoreApplication::sendEvent(widget, &changed);
    }
}
} // namespace

Appearance QorvTheme::systemAppearance()
{
    return s_systemAppearance;
}

void QorvTheme::setSystemAppearance(Appearance appearance)
{
    s_systemAppearance = appearance;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setPalette(paletteFor(appearance));
        announce(QApplication::allWidgets());
    }
}

void QorvTheme::forceAppearance(QWidget* widget, std::optional<Appearance> appearance)
{
    if (!appearance) {
        widget->setProperty(forcedAppearanceProperty, QVariant());
        widget->setPalette(QPalette());
        announce(QWidgetList { widget } + widget->findChildren<QWidget*>());
        return;
    }
    widget->setProperty(forcedAppearanceProperty,
                        *appearance == Appearance::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
    widget->setPalette(paletteFor(*appearance));
    announce(QWidgetList { widget } + widget->findChildren<QWidget*>());
}

Appearance QorvTheme::appearanceOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto forced = forcedAppearance(w))
            return *forced;
    }
    return s_systemAppearance;
}

QPalette QorvTheme::paletteFor(Appearance appearance)
{
    const auto c = [appearance](const ThemeColor& color) { return color.resolve(appearance); };
    QPalette palette;
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Window, c(background()));
        palette.setColor(group, QPalette::Base, c(panel()));
        palette.setColor(group, QPalette::AlternateBase, c(panelSecondary()));
        palette.setColor(group, QPalette::Button, c(panelSecondary()));
        palette.setColor(group, QPalette::Mid, c(border()));
        palette.setColor(group, QPalette::Midlight, c(hover()));
        palette.setColor(group, QPalette::Light, c(panel()));
        palette.setColor(group, QPalette::Dark, c(border()));
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 60));
        palette.setColor(group, QPalette::WindowText, c(foreground()));
        palette.setColor(group, QPalette::Text, c(foreground()));
        palette.setColor(group, QPalette::ButtonText, c(foreground()));
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::PlaceholderText, c(muted()));
        palette.setColor(group, QPalette::Link, c(primary()));
        palette.setColor(group, QPalette::LinkVisited, c(primary()));
        palette.setColor(group, QPalette::Highlight, c(primary()));
        palette.setColor(group, QPalette::HighlightedText, c(background()));
        palette.setColor(group, QPalette::ToolTipBase, c(panel()));
        palette.setColor(group, QPalette::ToolTipText, c(foreground()));
    }
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, c(muted()));
    return palette;
}

QColor QorvHairline::color(Appearance appearance)
{
    return appearance == Appearance::Dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26);
}
