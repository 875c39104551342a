#pragma once

#include <QList>
#include <QString>

#include <optional>

// The inbox actions the command palette offers, in their fixed order. The raw values are the case names.
enum class PaletteAction { archiveCurrent, muteCurrent, toggleCRM, markAllRead };

const QList<PaletteAction>& allPaletteActions();
QString paletteActionRawValue(PaletteAction action);
// Exactly one of the four raw values; any other text names no action.
std::optional<PaletteAction> paletteActionFromRawValue(const QString& raw);
QString paletteActionTitle(PaletteAction action);
// The symbol name drawn beside the title.
QString paletteActionSymbol(PaletteAction action);
// Archive and mute act on the open conversation and are offered only while one is selected.
bool paletteActionNeedsSelection(PaletteAction action);
