#pragma once

#include "dev/kit/DevCardRules.h"
#include "dev/workspace/DevWorkspaceState.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct WorkspaceRow;

// A terminal, an agent tab or a registered agent in the Team panel.
struct DevPresenceRow
{
    QString name;
    QString sub;
    QString status;
    bool live = false;

    bool operator==(const DevPresenceRow&) const = default;
};

// The one member the Team panel lists, and what it says under it.
struct DevMemberRow
{
    QString role;
    QString status;
    QString note;
    // Only a member of a web workspace gets the Sync button.
    bool canSync = false;

    bool operator==(const DevMemberRow&) const = default;
};

struct DevWorkRow
{
    QString title;
    QString meta;
    QString body;
    // The dot of a task card: the tone of the item.
    DevTone dot = DevTone::Neutral;

    bool operator==(const DevWorkRow&) const = default;
};

struct DevAskLine
{
    QString badge;
    QString age;
    QString question;
    QString status;

    bool operator==(const DevAskLine&) const = default;
};

struct DevActivityRow
{
    QString kind;
    QString age;
    QString body;
    unsigned rgb = 0;

    bool operator==(const DevActivityRow&) const = default;
};

// What the right inspector's Team, Tasks, Activity and Context panels show, derived from the workspace's state:
// pure functions of their arguments (Open Dir also looks at the file system). Times are ages against `nowMs`.
class DevInspectorRows final
{
public:
    DevInspectorRows() = delete;

    static constexpr int openWorkLimit = 5;
    static constexpr int askLimit = 6;
    static constexpr int bugLimit = 4;
    static constexpr int activityLimit = 10;

    // ---- Team -----------------------------------------------------------------------------------------------------
    static DevMemberRow member(const std::optional<WorkspaceRow>& workspace, bool synced);
    // The project's shells (always live), then its agent tabs.
    static QList<DevPresenceRow> runningTerminals(const DevWorkspaceState& state, qint64 nowMs);
    // Red only for the exact status "blocked".
    static QList<DevPresenceRow> agents(const DevWorkspaceState& state);

    // ---- Tasks ----------------------------------------------------------------------------------------------------
    static QList<DevWorkRow> openWork(const DevWorkspaceState& state);
    static QList<DevWorkRow> bugs(const DevWorkspaceState& state);
    static QList<std::pair<QString, QString>> evidenceSources(const DevWorkspaceState& state, bool transcriptAvailable);
    static QList<DevAskLine> asks(const DevWorkspaceState& state, qint64 nowMs);
    // The summary on one line, "No evidence attached yet." when empty, cut to 190 characters.
    static QString workBody(const WorkItemRecord& item);

    // ---- Activity and Context ---------------------------------------------------------------------------------------
    static QList<DevActivityRow> activity(const DevWorkspaceState& state, qint64 nowMs);
    // Goal (the console's title when empty), Repo ("not set" when empty), Open Dir and Host.
    static QList<std::pair<QString, QString>> projectRows(const OpsProjectRow& project, const QString& consoleTitle);
};
