#include "settings/SettingsSection.h"

const QList<SettingsSection>& allSettingsSections()
{
    static const QList<SettingsSection> sections {
        SettingsSection::Account, SettingsSection::Workspaces, SettingsSection::Channels,  SettingsSection::Calendar,
        SettingsSection::AI,      SettingsSection::Sync,       SettingsSection::Approvals, SettingsSection::Advanced,
    };
    return sections;
}

SettingsSectionInfo settingsSectionInfo(SettingsSection section)
{
    switch (section) {
    case SettingsSection::Account:
        return { QStringLiteral("account"), QStringLiteral("Account"), QStringLiteral("person.crop.circle"),
                 QStringLiteral("Session, sign-in, and this computer's Qorv identity.") };
    case SettingsSection::Workspaces:
        return { QStringLiteral("workspaces"), QStringLiteral("Workspaces"), QStringLiteral("square.grid.2x2"),
                 QStringLiteral("Web workspaces mirrored into LocalDB.") };
    case SettingsSection::Channels:
        return { QStringLiteral("channels"), QStringLiteral("Channels"),
                 QStringLiteral("antenna.radiowaves.left.and.right"),
                 QStringLiteral("Connected message channels and their live runtimes.") };
    case SettingsSection::Calendar:
        return { QStringLiteral("calendar"), QStringLiteral("Calendar"), QStringLiteral("calendar"),
                 QStringLiteral("Calendar access and per-calendar include/exclude.") };
    case SettingsSection::AI:
        return { QStringLiteral("ai"), QStringLiteral("AI"), QStringLiteral("sparkles"),
                 QStringLiteral("Generation backend status through JexAI only.") };
    case SettingsSection::Sync:
        return { QStringLiteral("sync"), QStringLiteral("Sync"), QStringLiteral("arrow.triangle.2.circlepath"),
                 QStringLiteral("LocalDB sync_health and web pull controls.") };
    case SettingsSection::Approvals:
        return { QStringLiteral("approvals"), QStringLiteral("Approvals"), QStringLiteral("checkmark.seal"),
                 QStringLiteral("Risky sends and decisions waiting for approval.") };
    case SettingsSection::Advanced:
        return { QStringLiteral("advanced"), QStringLiteral("Advanced"), QStringLiteral("slider.horizontal.3"),
                 QStringLiteral("Local computer bridges, MCP, notifications, and app details.") };
    }
    return {};
}

std::optional<SettingsSection> settingsSectionFromRaw(const QString& raw)
{
    for (const SettingsSection section : allSettingsSections()) {
        if (settingsSectionInfo(section).raw == raw)
            return section;
    }
    return std::nullopt;
}
