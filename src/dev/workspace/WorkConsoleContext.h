#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The main-window area a developer workspace belongs to. Its label names the area in the texts the workspace writes
// (assistant packets, notes of work records) and matches the area's tab.
enum class WorkConsoleArea { Jex, Gtm, Cx, Ops, Inbox, Dev };

QString workConsoleAreaLabel(WorkConsoleArea area);

// Which place shows a developer workspace: the DEV area, the assistant area's work console or the inbox's overlay.
// It gives the header of the project rail, narrows the project list and carries the safety note that the workspace
// shows and hands to assistants. Fixed for the life of the workspace; compared by value.
struct WorkConsoleContext
{
    WorkConsoleArea area = WorkConsoleArea::Dev;
    QString title;
    QString subtitle;
    QString icon;
    // Words that narrow the project list; empty for no narrowing.
    QStringList projectTokens;
    QString safetyNote;

    bool operator==(const WorkConsoleContext&) const = default;

    static const WorkConsoleContext& jex();
    static const WorkConsoleContext& dev();
    // The inbox's work console overlay, the only context that narrows its projects.
    static const WorkConsoleContext& inbox();
};
