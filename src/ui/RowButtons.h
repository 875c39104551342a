#pragma once

#include <QString>

class QAbstractButton;
class QWidget;

// What the buttons of a kept list's rows do beyond a plain button. KeyedRows applies it to every row it makes or
// updates, so no list has to.
namespace RowButtons {
// Makes each button inside `row` take the second press of a double click as nothing, and remember when it was
// clicked; marks `row` as a row of a kept list. The first click may change the list, so the second press would act on
// whatever lies under the pointer by then; Qt hands that press to widgets only as a double-click event. A stepping
// button (SinglePress::countEveryPress) keeps it: each press counts there. Buttons already guarded are left as they
// are.
void guard(QWidget* row);

// The word a row shows while it waits, dimmed, in its place after `button` decided its record ("approved").
void setOutcome(QAbstractButton* button, const QString& outcome);

// The outcome of the button of `row` clicked last, if one with an outcome was clicked in the last few seconds: the
// row went because of that click. Buttons of the rows of a list inside `row` are theirs, not its.
QString recentOutcome(const QWidget* row);
} // namespace RowButtons
