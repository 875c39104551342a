#pragma once

#include <QList>
#include <QString>

#include <optional>

// The sections of the Settings screen, in sidebar order.
enum class SettingsSection { Account, Workspaces, Channels, Calendar, AI, Sync, Approvals, Advanced };

// What the sidebar and the section header show of a section.
struct SettingsSectionInfo
{
    QString raw;
    QString title;
    QString symbol;
    QString subtitle;
};

const QList<SettingsSection>& allSettingsSections();
SettingsSectionInfo settingsSectionInfo(SettingsSection section);
// The section whose raw name this is ("ai").
std::optional<SettingsSection> settingsSectionFromRaw(const QString& raw);
