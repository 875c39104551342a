#pragma once

#include "settings/SettingsCardHead.h"
#include "ui/QorvTheme.h"
#include "ui/ThemeColor.h"

#include <QString>

#include <optional>

class QFont;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
class SettingsCard;

// The pieces the Settings cards are built from beyond the card kit: the card for a head, content columns, the
// filled and quiet buttons, coloured texts and the fixed colours of the cards.
class CardWidgets final
{
public:
    CardWidgets() = delete;

    // The green of a state that is ready, found, selected or connected.
    static constexpr ThemeColor successGreen() { return { 0x3CC57F, 0x1D7246 }; }
    static constexpr ThemeColor systemRed() { return QorvTheme::systemRed(); }
    static constexpr ThemeColor systemOrange() { return QorvTheme::systemOrange(); }
    static constexpr ThemeColor systemGreen() { return QorvTheme::systemGreen(); }

    static ThemeColor tintColor(SettingsCardHead::Tint tint);
    static SettingsCard* card(const SettingsCardHead& head, QWidget* content, QWidget* parent);
    static void setHead(SettingsCard* card, const SettingsCardHead& head);
    // A content widget with a leading-aligned column of the given spacing and top and bottom inset.
    static QWidget* column(int spacing, int verticalInset, QVBoxLayout** layout);
    // White on the primary button colour.
    static QPushButton* filledButton(const QString& text, QWidget* parent, int radius = 7);
    // The label in the given colour, without a fill.
    static QPushButton* plainButton(const QString& text, const ThemeColor& color, QWidget* parent);
    // The same looks for a button that stays while its state changes.
    static void makeFilled(QPushButton* button, int radius = 7);
    static void makePlain(QPushButton* button, const ThemeColor& color);
    static QLabel* label(const QString& text, const QFont& font, const ThemeColor& color, QWidget* parent);
    // A label that wraps onto at most `lines` lines and is cut after them.
    static QLabel* clippedLabel(const QString& text, const QFont& font, const ThemeColor& color, int lines,
                                QWidget* parent);
    // A muted, wrapped note in 11.5 pt, or nothing when there is no text: what a card shows when its list is empty.
    static QWidget* mutedNote(const std::optional<QString>& text, QWidget* parent);
    // The row with a divider under it, in one widget named as the row, so keyed rows find it by the row's name.
    static QWidget* withDivider(QWidget* row, QWidget* parent);
    // A small spinning indicator.
    static QWidget* spinner(QWidget* parent);
};
