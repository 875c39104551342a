#pragma once

#include "work/kit/WorkBox.h"

#include <QColor>
#include <QList>
#include <QString>

#include <tuple>

class QHBoxLayout;
class WorkBadge;
class WorkRowIconButton;
class WorkText;

// The frame of the console's activity and review rows: a 74 px monospaced label column (wrapping inside it), two lines
// of text and, at the right, nothing, a badge or review buttons; 10 px around and a rule along the bottom that adds
// no height.
class WorkReviewRow : public WorkBox
{
    Q_OBJECT

public:
    QString label() const;
    QString line1() const;
    QString line2() const;
    // The badge's text while the row shows a badge; empty while it shows buttons.
    QString badgeText() const;
    QColor badgeColor() const;
    // The buttons shown, by symbol name ("checkmark", "xmark", "checkmark.circle").
    QList<WorkRowIconButton*> buttons() const;

    void setTexts(const QString& label, const QString& line1, const QString& line2);

protected:
    WorkReviewRow(int line1Lines, int line2Lines, int spacing, QWidget* parent);

    void setLine2Lines(int lines);
    void showBadge(const QString& text, const QColor& color);
    // Removes any badge and buttons, then adds a button per (symbol, colour, help).
    QList<WorkRowIconButton*> showButtons(const QList<std::tuple<QString, QColor, QString>>& buttons);

private:
    void clearTrailing();

    WorkText* m_label;
    WorkText* m_line1;
    WorkText* m_line2;
    QHBoxLayout* m_trailing;
    WorkBadge* m_badge = nullptr;
    QList<WorkRowIconButton*> m_buttons;
};
