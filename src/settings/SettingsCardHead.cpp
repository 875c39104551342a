#include "settings/SettingsCardHead.h"

#include "settings/CardText.h"
#include "web/WebApi.h"

#include <QUrl>

QString SettingsCardHead::webHost()
{
    // The address the application really talks to: a configured one (a loopback workspace) wins over the hosted one.
    const QUrl url(WebApi::baseAddress());
    return url.port() == -1 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
}

SettingsCardHead SettingsCardHead::account(bool signedIn, bool webRejected)
{
    // The rejection comes first: a refused token keeps the signed-in symbol but takes the warning tint and text.
    const QString icon = signedIn ? QStringLiteral("person.crop.circle.fill.badge.checkmark")
                                  : QStringLiteral("person.crop.circle.badge.plus");
    if (webRejected)
        return { icon, Tint::Warning, QStringLiteral("Qorv account"),
                 QStringLiteral("Web rejected this computer's session — sign out and sign in again") };
    if (signedIn)
        return { icon, Tint::Success, QStringLiteral("Qorv account"),
                 QStringLiteral("Synced with the web · ") + webHost() };
    return { icon, Tint::Primary, QStringLiteral("Qorv account"),
             QStringLiteral("Sign in to sync this computer with the web") };
}

SettingsCardHead SettingsCardHead::workspaces(qsizetype rows)
{
    return { QStringLiteral("square.grid.2x2.fill"), Tint::Primary, QStringLiteral("Workspaces"),
             rows == 0 ? QStringLiteral("No web workspaces mirrored yet")
                       : CardText::counted(rows, QStringLiteral("workspace")) + QStringLiteral(" from LocalDB") };
}

SettingsCardHead SettingsCardHead::webAccounts()
{
    return { QStringLiteral("cloud.fill"), Tint::Primary, QStringLiteral("Web accounts"),
             QStringLiteral("Read-only integrations mirrored from ") + webHost() };
}

SettingsCardHead SettingsCardHead::assistant(const QString& availableName)
{
    return { QStringLiteral("sparkles"), Tint::Primary, QStringLiteral("JexAI"),
             availableName.isEmpty() ? QStringLiteral("No backend available")
                                     : QStringLiteral("Active · ") + availableName };
}

SettingsCardHead SettingsCardHead::voice()
{
    return { QStringLiteral("waveform"), Tint::Success, QStringLiteral("Voice AI"),
             QStringLiteral("On-device speech + system read-aloud · language assets on demand") };
}

SettingsCardHead SettingsCardHead::calendarAccess(bool granted, qsizetype events)
{
    return { QStringLiteral("calendar.badge.checkmark"), Tint::Primary, QStringLiteral("Calendar access"),
             granted ? CardText::counted(events, QStringLiteral("mirrored event"))
                     : QStringLiteral("Connect the calendar") };
}

SettingsCardHead SettingsCardHead::calendarFilters(qsizetype calendars)
{
    return { QStringLiteral("checklist"), Tint::Primary, QStringLiteral("Included calendars"),
             calendars == 0 ? QStringLiteral("No calendar sources mirrored yet")
                            : CardText::counted(calendars, QStringLiteral("source")) };
}

SettingsCardHead SettingsCardHead::syncControl(bool signedIn, const QString& statusLine)
{
    return { QStringLiteral("arrow.triangle.2.circlepath"), Tint::Primary, QStringLiteral("Sync controls"),
             signedIn ? statusLine : QStringLiteral("Sign in to enable web sync") };
}

SettingsCardHead SettingsCardHead::syncHealth(qsizetype rows)
{
    return { QStringLiteral("wave.3.forward.circle.fill"), Tint::Primary, QStringLiteral("sync_health"),
             rows == 0 ? QStringLiteral("No sync rows yet") : CardText::counted(rows, QStringLiteral("LocalDB row")) };
}

SettingsCardHead SettingsCardHead::approveFromChat(const QString& selectedChatId)
{
    const bool set = !selectedChatId.isEmpty();
    return { QStringLiteral("text.bubble.fill"), set ? Tint::Primary : Tint::Muted, QStringLiteral("Approve from chat"),
             set ? QStringLiteral("Control chat set") : QStringLiteral("Off") };
}

SettingsCardHead SettingsCardHead::approvalQueue(qsizetype pendingItems)
{
    if (pendingItems == 0)
        return { QStringLiteral("checkmark.seal.fill"), Tint::Muted, QStringLiteral("Approval queue"),
                 QStringLiteral("No pending approvals") };
    return { QStringLiteral("checkmark.seal.fill"), Tint::Primary, QStringLiteral("Approval queue"),
             CardText::counted(pendingItems, QStringLiteral("pending item")) + QStringLiteral(" from LocalDB") };
}

SettingsCardHead SettingsCardHead::localAccess()
{
    return { QStringLiteral("externaldrive.connected.to.line.below"), Tint::Primary,
             QStringLiteral("Local computer access"),
             QStringLiteral("Mail · Reminders · Contacts · Notes · Messages — local, no cloud sign-in") };
}

SettingsCardHead SettingsCardHead::mcp(bool running)
{
    return { QStringLiteral("terminal.fill"), Tint::Primary, QStringLiteral("Connect AI (MCP)"),
             running ? QStringLiteral("Running · loopback only") : QStringLiteral("Stopped") };
}

SettingsCardHead SettingsCardHead::general()
{
    return { QStringLiteral("gearshape.fill"), Tint::Muted, QStringLiteral("General"),
             QStringLiteral("App preferences") };
}
