#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ProcessTable;
struct ProcessInfo;

// How many running processes mention a word, for the developer workspace's checks of the agent relay and tunnel
// and its health counts ("claude", "codex", "node", ...).
//
// Contract: listing() reads the whole process table, which blocks on /proc: callers run it on a worker and count
// every needle against one listing. count() on a listing is pure.
class DevProcessInspector final
{
public:
    DevProcessInspector() = delete;

    // One line per process: its pid, short name and whole command line, separated by spaces.
    static QStringList listing(const QList<ProcessInfo>& processes);
    static QStringList listing(const ProcessTable& table);
    // The lines that contain `needle`, ignoring case.
    static int count(const QStringList& listing, const QString& needle);
    static int count(const ProcessTable& table, const QString& needle);
};
