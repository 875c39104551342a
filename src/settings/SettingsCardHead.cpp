#include "settings/SettingsCardHead.h"

namespace {
QString counted(qsizetype count, const QString& noun)
{
    return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

SettingsCardHead SettingsCardHead::syncHealth(qsizetype rows)
{
    return { QStringLiteral("wave.3.forward.circle.fill"), false, QStringLiteral("sync_health"),
             rows == 0 ? QStringLiteral("No sync rows yet") : counted(rows, QStringLiteral("LocalDB row")) };
}

SettingsCardHead SettingsCardHead::approveFromChat(const QString& selectedChatId)
{
    const bool set = !selectedChatId.isEmpty();
    return { QStringLiteral("text.bubble.fill"), !set, QStringLiteral("Approve from chat"),
             set ? QStringLiteral("Control chat set") : QStringLiteral("Off") };
}

SettingsCardHead SettingsCardHead::approvalQueue(qsizetype pendingItems)
{
    if (pendingItems == 0)
        return { QStringLiteral("checkmark.seal.fill"), true, QStringLiteral("Approval queue"),
                 QStringLiteral("No pending approvals") };
    return { QStringLiteral("checkmark.seal.fill"), false, QStringLiteral("Approval queue"),
             counted(pendingItems, QStringLiteral("pending item")) + QStringLiteral(" from LocalDB") };
}

SettingsCardHead SettingsCardHead::localAccess()
{
    return { QStringLiteral("externaldrive.connected.to.line.below"), false, QStringLiteral("Local computer access"),
             QStringLiteral("Mail · Reminders · Contacts · Notes · Messages — local, no cloud sign-in") };
}

SettingsCardHead SettingsCardHead::mcp(bool running)
{
    return { QStringLiteral("terminal.fill"), false, QStringLiteral("Connect AI (MCP)"),
             running ? QStringLiteral("Running · loopback only") : QStringLiteral("Stopped") };
}

SettingsCardHead SettingsCardHead::general()
{
    return { QStringLiteral("gearshape.fill"), true, QStringLiteral("General"), QStringLiteral("App preferences") };
}
