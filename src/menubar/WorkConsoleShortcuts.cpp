#include "menubar/WorkConsoleShortcuts.h"

#include "base/AppNotifications.h"

#include <QSettings>

namespace {
using namespace Qt::StringLiterals;

const QString selectedNavKey = u"qorv.selectedNav"_s;
} // namespace

std::optional<std::pair<QString, QString>> WorkConsoleShortcuts::moduleChoice(const QString& area)
{
    if (area == u"jex"_s)
        return std::pair { u"qorv.jex.module"_s, u"console"_s };
    if (area == u"gtm"_s || area == u"cx"_s || area == u"ops"_s)
        return std::pair { u"qorv."_s + area + u".module"_s, u"terminalChat"_s };
    return std::nullopt;
}

void WorkConsoleShortcuts::open(const QString& area, const std::function<void()>& openMainWindow)
{
    {
        QSettings settings;
        if (const auto choice = moduleChoice(area))
            settings.setValue(choice->first, choice->second);
        settings.setValue(selectedNavKey, area);
    }
    if (openMainWindow)
        openMainWindow();
    AppNotifications::post(NotificationName::openWorkConsole, area);
}
