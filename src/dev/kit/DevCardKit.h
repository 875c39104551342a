#pragma once

#include "dev/kit/DevCardRules.h"
#include "ui/ThemeColor.h"

#include <QList>
#include <QString>

#include <functional>

class ClampedText;
class DevSurface;
class PillButton;
class QGridLayout;
class QWidget;
struct DevMemberCard;
struct DevPresenceCard;

// The cards every workspace tab but Terminal is drawn with: metric tiles, compact rows, bullet lists, text blocks,
// label-value cards, section labels and empty texts, and the tones' colours. Each function makes a new widget for
// the caller to place; none keeps state.
class DevCardKit final
{
public:
    DevCardKit() = delete;

    // Neutral and Good follow the palette (muted, primary); Warning and Danger are fixed.
    static ThemeColor toneColor(DevTone tone);
    // The card surface: the second panel colour in a rounded rectangle with a border outline.
    static DevSurface* card(QWidget* parent, qreal fillOpacity = 1.0);
    // A round dot of `size` px.
    static DevSurface* dot(ThemeColor color, int size, QWidget* parent, qreal opacity = 1.0);

    static QWidget* signalTile(const DevSignal& signal, QWidget* parent);
    // The tiles side by side in `columns` equal columns, 8 px apart.
    static QGridLayout* tileGrid(const QList<DevSignal>& signals_, int columns, QWidget* parent);
    // A tone dot, the title and meta on one line, and the body ("No details." when empty) on at most three.
    static QWidget* compactRow(const QString& title, const QString& meta, const QString& body, DevTone tone,
                               QWidget* parent);
    // The title as a section label and one muted bullet line per line, wrapped whole.
    static QWidget* definitionBlock(const DevDefinition& definition, QWidget* parent);
    // The title upper-cased over the text ("Not defined yet." when empty), unclamped.
    static QWidget* textBlock(const QString& title, const QString& text, QWidget* parent);
    static QWidget* browserSignal(const QString& label, const QString& value, QWidget* parent);
    static ClampedText* sectionLabel(const QString& text, QWidget* parent);
    static ClampedText* emptyText(const QString& text, QWidget* parent);

    // One work item on a lane: tone dot, kind and priority, title, summary and where it came from.
    static QWidget* taskCard(const WorkItemRecord& item, WorkConsoleArea area, QWidget* parent);
    // A saved browser session: its compact row, then the action line with "Evidence" (which hands `openEvidence`
    // this row's capture folder) and the folder's name while it has one, and the error on one line while it has one.
    static QWidget* browserSessionRow(const DevBrowserSessionRow& row,
                                      const std::function<void(const QString& folder)>& openEvidence, QWidget* parent);
    // A workspace member with a round initials badge, filled while live.
    static QWidget* memberCard(const DevMemberCard& member, QWidget* parent);
    // A running terminal with its live dot.
    static QWidget* sessionCard(const DevPresenceCard& session, QWidget* parent);
    // A pill button of the tabs: a symbol and a caption, `height` px high.
    static PillButton* pill(const QString& text, const QString& symbol, bool primary, int height, QWidget* parent);
    // The first of the buttons with that caption; none without one.
    static PillButton* pillByText(const QList<PillButton*>& pills, const QString& text);
};
