#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A project's living requirements document.
struct DevSRSRow
{
    QString projectId;
    QString overview;
    QString users;
    QString requirements;
    QString modules;
    QString flows;
    QString acceptance;
    QString constraints;
    QString openQuestions;
    QString updatedAt;

    bool operator==(const DevSRSRow&) const = default;
};

// One browser QA session of a project, written by the browser QA tab.
struct DevBrowserSessionRow
{
    QString id;
    QString projectId;
    QString title;
    QString url;
    QString engine;
    QString status;
    QString lastCapturePath;
    QString lastError;
    QString createdAt;
    QString updatedAt;

    bool operator==(const DevBrowserSessionRow&) const = default;
};

// What the browser QA tab records of a project's session; the row's id is "browser:" and the project id.
struct DevBrowserSessionWrite
{
    QString projectId;
    QString title;
    QString url;
    QString engine;
    QString status;
    QString lastCapturePath; // empty keeps the path stored before
    QString lastError;
};

// The developer workspace's figures over a project's dev work items and memory, every row counted (DevQueries):
// items not exactly "done"; bugs (kind exactly "bug") among them; blocked items (status exactly
// "blocked", or priority exactly "high" with "block" in the summary in any letter case); items whose source holds
// "terminal" or "browser" in any letter case; each board lane's items (status exactly one of the lane's); memory
// entries exactly "approved" and all others, and their distinct sources (compared exactly, none as the empty one).
struct DevWorkCounts
{
    int open = 0;
    int bugs = 0;
    int blocked = 0;
    int terminal = 0;
    int browser = 0;
    QList<int> lanes;
    int approvedMemory = 0;
    int otherMemory = 0;
    int memorySources = 0;

    bool operator==(const DevWorkCounts&) const = default;
};
