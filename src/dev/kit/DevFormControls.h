#pragma once

#include "dev/sheets/DevSheetChoices.h"

#include <QList>
#include <QWidget>

class PillButton;
class QLineEdit;
class QPlainTextEdit;

// A labelled single-line field of the workspace's sheets: the caption over a plain field on a rounded card. What
// the user types is written as typed.
class DevTextField final : public QWidget
{
    Q_OBJECT

public:
    DevTextField(const QString& label, const QString& placeholder, QWidget* parent = nullptr, bool monospaced = false);

    QLineEdit* lineEdit() const { return m_edit; }
    // Shows the text unless it already shows it, so the cursor stays where the user types.
    void setText(const QString& text);

signals:
    void edited(const QString& text);

private:
    QLineEdit* m_edit;
};

// A labelled row of equal-width choice buttons. The button whose value equals the selection exactly is filled;
// a selection that matches no value fills none. Clicking a button reports its value, the selected one too.
class DevSegment final : public QWidget
{
    Q_OBJECT

public:
    DevSegment(const QString& label, const QList<DevChoice>& choices, QWidget* parent = nullptr);

    void setSelection(const QString& value);
    PillButton* button(const QString& value) const;
    // The values of the filled buttons (none or one).
    QStringList selectedValues() const;

signals:
    void chosen(const QString& value);

private:
    QList<DevChoice> m_choices;
    QList<PillButton*> m_buttons;
};

// The sheets' captions, editors and header, built alike.
class DevFormControls final
{
public:
    DevFormControls() = delete;

    // A 10.5 px semibold muted caption.
    static QWidget* caption(const QString& text, QWidget* parent);
    // A multi-line editor on a rounded card, at least `minimumHeight` high; `holder` receives the card.
    static QPlainTextEdit* textEditor(int minimumHeight, QWidget* parent, QWidget** holder);
    // The sheet's title and subtitle (at most two lines) beside a small status badge.
    static QWidget* header(const QString& title, const QString& subtitle, const QString& badge, QWidget* parent);
};
