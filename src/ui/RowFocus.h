#pragma once

class QWidget;

// The keyboard of a row drawn anew while it had it. Hiding the old drawing hands the keyboard to the next control in
// the window, which in a list is the next row's first button: after "Edit" the spaces typed next pressed "Approve"
// on another draft. The keyboard stays in the row instead.
class RowFocus final
{
public:
    RowFocus() = delete;

    // Marks the control of a drawing that takes the keyboard when the drawing replaces one that had it and holds no
    // control of the same name: the editor a press opened, or the button that opened it once it closed.
    static void takesKeyboard(QWidget* control);
    // Call after `to` was put in place of `from` and shown, before `from` is hidden: when `from` holds the keyboard,
    // it goes to the control of `to` named as the one that had it, else to the marked control, else to the first
    // control Tab reaches in `to`. A drawing without a control leaves it to Qt.
    static void carry(QWidget* from, QWidget* to);
};
