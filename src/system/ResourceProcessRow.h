#pragma once

#include <QString>

// One process of a resource snapshot, as the RAM tab lists it. Pure value; the derived texts are safe on any thread.
struct ResourceProcessRow
{
    qint64 pid = 0;
    // Resident memory in KiB.
    qint64 rssKB = 0;
    // The program's path: its executable when readable, else the first argument when that is a path, else the
    // kernel's short name.
    QString command;
    // The whole command line joined by spaces; the command when the process has none.
    QString arguments;
    // Must not be terminated from the application: a system process, another user's, or this application.
    bool isProtected = false;
    // This application or a process it started (directly or further down).
    bool isOwn = false;
    // What names this one process beside its pid, compared again just before it is signalled.
    quint64 startTime = 0;
    uint uid = 0;

    // The last path component of the command, else the first word of the arguments, else "Process".
    QString name() const;
    // "Pavonet" for our own processes, else "Claude", "Codex", "WhatsApp engine", "Node", "Chrome" or "App", by the
    // first rule that matches.
    QString role() const;
    // "%.1f GB" from 1 GiB up, else "%.0f MB" (powers of 1024).
    QString memoryLabel() const;
    // The lower-cased name and arguments that the role and the process counts look into.
    QString haystack() const;

    bool operator==(const ResourceProcessRow&) const = default;
};
