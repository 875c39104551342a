#pragma once

#include "work/console/WorkConsoleTab.h"
#include "work/console/WorkSeeds.h"

#include <QList>
#include <QString>

#include <utility>

// A header action: a title and the symbol name drawn beside it.
struct WorkTopAction
{
    QString title;
    QString icon;

    bool operator==(const WorkTopAction&) const = default;
};

// Everything that differs between the modules one work console can serve, fixed when the console is made. The
// lower-cased `module` keys every read and write of the console; "ops" switches on the Ops rules.
struct WorkConsoleConfig
{
    QString module;
    unsigned accent = 0; // 0xRRGGBB, opaque, the same in both appearances
    QString eyebrow;
    QString contextTitle;
    QString contextCount;
    QString inspectorTitle;
    QString selectedTitle;
    QString selectedSubtitle;
    QList<std::pair<QString, QString>> railItems;
    QStringList contextFilters;
    QList<WorkContextSeed> contexts;
    WorkConsoleTab defaultTab = WorkConsoleTab::Processes;
    QList<WorkConsoleTab> tabs;
    QList<WorkTopAction> topActions;
    QList<WorkMetricSeed> metrics;
    QList<WorkAgentSeed> agents;
    QList<WorkItemSeed> workItems;
    QList<WorkEvidenceSeed> evidence;
    QList<WorkSessionSeed> sessions;
    QList<WorkQuickActionSeed> quickActions; // each with a fresh random id per configuration
    QStringList terminalLines;
    QList<WorkChatSeed> chat;

    // The module key of reads and writes: `module` in lower case.
    QString moduleKey() const { return module.toLower(); }
    bool isOps() const;

    // The one configuration the system builds: the Ops console, opened on `defaultTab`.
    static WorkConsoleConfig ops(WorkConsoleTab defaultTab);
};
