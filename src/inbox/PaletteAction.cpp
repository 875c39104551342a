#include "inbox/PaletteAction.h"

namespace {
struct ActionInfo
{
    PaletteAction action;
    const char* rawValue;
    const char* title;
    const char* symbol;
    bool needsSelection;
};

constexpr ActionInfo actions[] = {
    { PaletteAction::archiveCurrent, "archiveCurrent", "Archive current conversation", "archivebox", true },
    { PaletteAction::muteCurrent, "muteCurrent", "Mute / unmute current conversation", "bell.slash", true },
    { PaletteAction::toggleCRM, "toggleCRM", "Toggle contact panel", "sidebar.trailing", false },
    { PaletteAction::markAllRead, "markAllRead", "Mark all as read", "checkmark.circle", false },
};

const ActionInfo& info(PaletteAction action)
{
    for (const ActionInfo& entry : actions) {
        if (entry.action == action)
            return entry;
    }
    Q_UNREACHABLE();
    return actions[0];
}
} // namespace

const QList<PaletteAction>& allPaletteActions()
{
    static const QList<PaletteAction> all = [] {
        QList<PaletteAction> list;
        for (const ActionInfo& entry : actions)
            list << entry.action;
        return list;
    }();
    return all;
}

QString paletteActionRawValue(PaletteAction action)
{
    return QString::fromLatin1(info(action).rawValue);
}

std::optional<PaletteAction> paletteActionFromRawValue(const QString& raw)
{
    for (const ActionInfo& entry : actions) {
        if (raw == QLatin1String(entry.rawValue))
            return entry.action;
    }
    return std::nullopt;
}

QString paletteActionTitle(PaletteAction action)
{
    return QString::fromLatin1(info(action).title);
}

QString paletteActionSymbol(PaletteAction action)
{
    return QString::fromLatin1(info(action).symbol);
}

bool paletteActionNeedsSelection(PaletteAction action)
{
    return info(action).needsSelection;
}
