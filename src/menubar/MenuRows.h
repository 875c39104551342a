#pragma once

#include "ui/ThemeColor.h"

#include <QString>

class QLabel;
class QLayout;
class QPushButton;
class QWidget;

// The builders every tab of the tray panel draws with: a titled card with an accessory pill, a status line, a
// label-value line, a status pill, the muted empty text. They read no store and keep no state.

enum class PillTone { Neutral, Alert };

// A glass card: header (title, accessory pill), hairline, then `content` full width at the leading edge.
QWidget* menuCard(const QString& title, const QString& accessory, QWidget* content);
// Shows `accessory` in the header pill of a card `menuCard` made, where the card is kept across refreshes.
void setCardAccessory(QWidget* card, const QString& accessory);
QWidget* statusRow(const QString& symbol, const QString& title, const QString& subtitle, const ThemeColor& color);
QWidget* metricRow(const QString& label, const QString& value);
QWidget* statusPill(const QString& text, PillTone tone);
QLabel* emptyText(const QString& text);
// A named small push button; a prominent one is the row's default.
QPushButton* menuButton(const QString& title, const QString& name, bool prominent = false);
// A plain label in a palette or fixed colour, word-wrapped, cut after `maxLines` lines (0: no limit).
QLabel* colorText(const QString& text, qreal size, int weight, const ThemeColor& color, int maxLines = 0);
// Gives a label made by `colorText` another text, when it differs.
void setLabelText(QLabel* label, const QString& text);
// A vertical stack widget with the spacing and margins given.
QWidget* column(int spacing, int margin = 0);
// `row` over a hairline, as one widget named `name`: a list that keeps its rows keeps the hairlines with them.
QWidget* dividedRow(QWidget* row, const QString& name);
// Shows or hides the hairline of a row `dividedRow` made (a list has none under its last row).
void showDividerUnder(QWidget* row, bool shown);
