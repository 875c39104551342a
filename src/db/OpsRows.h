#pragma once

#include <QString>

#include <optional>

// Rows of the ops relay tables that the agent processes share with the application; times are ISO-8601 text.

// One project with its tabs counted by liveness, its open asks and its newest update (empty when none).
struct OpsProjectRow
{
    QString id;
    QString slug;
    QString name;
    QString goal;
    QString status;
    int priority = 3;
    QString category;
    QString controlDir;
    QString repoPath;
    QString execHost;
    QString updatedAt;
    int liveTabs = 0;
    int downTabs = 0;
    int openAsks = 0;
    QString latestKind;
    QString latestBody;
    QString latestAt;

    bool operator==(const OpsProjectRow&) const = default;
};

// One agent tab; live while its last heartbeat is at most twice its interval (at least 30 s) old.
struct OpsTabRow
{
    QString id;
    QString projectId;
    QString projectSlug;
    QString name;
    QString role;
    QString status;
    int pid = 0;
    QString cwd;
    QString model;
    int intervalSec = 600;
    QString heartbeatAt;
    QString currentTask;
    std::optional<qint64> staleSec; // whole seconds since the heartbeat; none when it cannot be read
    bool isLive = false;

    bool operator==(const OpsTabRow&) const = default;
};

struct OpsUpdateRow
{
    QString id;
    QString projectSlug;
    QString tabId;
    QString ts;
    QString kind;
    QString body;

    bool operator==(const OpsUpdateRow&) const = default;
};

struct OpsAskRow
{
    QString id;
    QString projectId;
    QString projectSlug;
    QString tabId;
    QString ts;
    QString question;
    QString urgency;
    QString status;
    QString answer;
    QString answeredBy;
    QString answeredAt;

    bool operator==(const OpsAskRow&) const = default;
};

// How many asks a listing stands for, whatever its limit (OpsQueries::countOpsAsksOfProject).
struct OpsAskCounts
{
    int asks = 0;
    // Those whose status is "open" in any letter case.
    int open = 0;

    bool operator==(const OpsAskCounts&) const = default;
};
