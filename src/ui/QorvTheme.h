#pragma once

#include "platform/Appearance.h"
#include "ui/ThemeColor.h"

#include <QPalette>

#include <optional>

class QWidget;

// The palette every screen draws with. A colour resolves to the dark or the light value of the window it is drawn
// in: the application's appearance follows the desktop, and a single window can be forced to one appearance.
//
// Standard widgets get the colours through their QPalette (see paletteFor); custom painting resolves a ThemeColor
// with appearanceOf(widget) at paint time. Roles: Window = background, Base = panel, AlternateBase and Button =
// panelSecondary, Mid = border, WindowText/Text/ButtonText = foreground, PlaceholderText = muted,
// Midlight = hover, Link and Highlight = primary.
class QorvTheme final
{
public:
    QorvTheme() = delete;

    static constexpr ThemeColor background() { return { 0x1C1C1E, 0xF5F5F7 }; }
    static constexpr ThemeColor panel() { return { 0x252528, 0xFFFFFF }; }
    static constexpr ThemeColor panelSecondary() { return { 0x2E2E31, 0xF0F0F2 }; }
    static constexpr ThemeColor border() { return { 0x3A3A3D, 0xE2E2E5 }; }
    static constexpr ThemeColor foreground() { return { 0xF2F2F5, 0x1D1D1F }; }
    static constexpr ThemeColor muted() { return { 0x9A9AA1, 0x68686D }; }
    static constexpr ThemeColor hover() { return { 0x303034, 0xEDEDF0 }; }
    static constexpr ThemeColor primary() { return { 0x7FCF9A, 0x2F6B47 }; }
    static constexpr ThemeColor primaryBtn() { return { 0x287A51, 0x2F6B47 }; }
    static constexpr ThemeColor bubbleOut() { return { 0x2E7D52, 0x2C7A4E }; }
    static constexpr ThemeColor warning() { return { 0xF2C166, 0x8A5A00 }; }
    static constexpr ThemeColor warningFill() { return { 0x3A2D15, 0xFFF4D8 }; }
    // System colours beside the palette: failures and recording, attention, running, system audio. They are text
    // colours too, so each appearance has a shade that reads at 4.5:1 or better on every fill above.
    static constexpr ThemeColor systemRed() { return { 0xFF6961, 0xD70015 }; }
    static constexpr ThemeColor systemOrange() { return { 0xFF9F0A, 0xA84F00 }; }
    static constexpr ThemeColor systemGreen() { return { 0x30D158, 0x1E7538 }; }
    static constexpr ThemeColor systemBlue() { return { 0x409CFF, 0x0062D6 }; }

    // The application-wide appearance, set from the desktop's preference.
    static Appearance systemAppearance();
    static void setSystemAppearance(Appearance appearance);

    // Forces a widget and everything in it to one appearance; nothing makes it follow the application again.
    static void forceAppearance(QWidget* window, std::optional<Appearance> appearance);
    // The appearance where `widget` draws: the nearest forced ancestor's, else the application's.
    static Appearance appearanceOf(const QWidget* widget);

    static QPalette paletteFor(Appearance appearance);
};

// The hairline colour of thin strokes and separators: the desktop separator's 10 % black or white.
class QorvHairline final
{
public:
    QorvHairline() = delete;

    static QColor color(Appearance appearance);
};
