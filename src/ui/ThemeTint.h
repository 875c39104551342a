#pragma once

#include "platform/Appearance.h"
#include "ui/ThemeColor.h"

#include <QEvent>
#include <QPalette>

#include <functional>

class QWidget;

// Theme colours that a widget takes into its palette or style sheet are resolved once, so a widget built in one
// appearance kept them after the desktop switched to the other. These apply them now and again whenever the
// appearance where the widget draws changes (the application's, a forced window's, or a new parent's). A second
// call for the same role, or a second style sheet, replaces the first.
class ThemeTint final
{
public:
    ThemeTint() = delete;

    // Sets `role` of the widget's palette, in every colour group, to `color`.
    static void setColor(QWidget* widget, QPalette::ColorRole role, const ThemeColor& color);
    // Sets the widget's style sheet to what `sheet` makes of the current appearance.
    static void setStyleSheet(QWidget* widget, std::function<QString(Appearance)> sheet);
    // Runs `apply` now and after every change, for what a widget draws with resolved colours outside its palette
    // (an icon, a child's colours). `key` names it, so a later call with the same key replaces it.
    static void follow(QWidget* widget, const QString& key, std::function<void(Appearance)> apply);
    // Makes a field's base see-through by its palette alone: a style sheet saying so would fix its text colour at the
    // appearance it was first shown in, where the palette's other roles keep following the application's.
    static void seeThrough(QWidget* field);

    // Sent by the theme to every widget whose appearance changed: all of them for the application's, a forced
    // widget and its descendants for a forced one.
    static QEvent::Type appearanceChangeEvent();
};
