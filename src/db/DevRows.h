#pragma once

#include <QString>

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
