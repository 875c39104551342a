#pragma once

#include <QString>

class DevButton;
class QWidget;

// The section kit the inspector's panels and the Assistant, Server Agents and Health tabs are built from: a titled
// card, label and value rows, quick-action buttons, key hints and the console's safety note; placeholder lines and
// label and value tiles come from DevCardKit. Stateless builders; each returns a widget owned by `parent`.
class DevInspectorKit final
{
public:
    DevInspectorKit() = delete;

    // The title upper-cased above a full-width card (second panel colour, 1 px border, radius 7) that holds
    // `content` inset by 10 px.
    static QWidget* section(const QString& title, QWidget* content, QWidget* parent);
    // A vertical stack for a section's rows, without margins or spacing.
    static QWidget* rows(QWidget* parent);
    // The label (muted, wrapping) over the value (at most two lines, the rest cut), 5 px above and below.
    static QWidget* keyValue(const QString& label, const QString& value, QWidget* parent);
    // A chrome-less button of the title alone, 32 px high, on the panel colour with a border; the caller connects
    // it to the quick action of its title.
    static DevButton* quickAction(const QString& title, QWidget* parent);
    // A key hint ("Search" ... "cmd k"), 28 px high; not a button.
    static QWidget* shortcut(const QString& label, const QString& keys, QWidget* parent);
    // The console's safety note in brick red on a faint red card.
    static QWidget* warningText(const QString& note, QWidget* parent);
};
