#pragma once

#include "dev/inspector/DevInspectorRows.h"
#include "dev/workspace/DevWorkspaceEnums.h"

#include <functional>

class DevWorkspaceController;
class QWidget;

// Everything one panel shows, as records: a panel whose records did not change is left as it is (a keystroke in a
// draft or a tick that found nothing new redraws nothing).
struct DevInspectorPanelRecords
{
    DevInspectorTab tab = DevInspectorTab::Team;
    DevMemberRow member;
    bool syncing = false;
    QList<DevPresenceRow> terminals;
    QList<DevPresenceRow> agents;
    QString safetyNote;
    QList<DevWorkRow> openWork;
    QList<DevWorkRow> bugs;
    bool transcript = false;
    QList<std::pair<QString, QString>> sources;
    QList<DevAskLine> asks;
    QList<DevActivityRow> activity;
    bool hasProject = false;
    QList<std::pair<QString, QString>> projectRows;

    bool operator==(const DevInspectorPanelRecords&) const = default;
};

// The four panels of the right inspector, built afresh from the workspace's state each time they are shown or what
// they read changes: Team (the member, the project's running terminals and agents, launch buttons and the safety
// note), Tasks (open work with Task and Bug, evidence sources with Capture and Browser, the project's asks, open
// bugs), Activity (the project's latest updates) and Context (the project's folders and host, the shortcuts).
class DevInspectorPanels final
{
public:
    DevInspectorPanels() = delete;

    static QWidget* team(DevWorkspaceController* controller, QWidget* parent);
    // `report` gets what the Task, Bug and Capture presses could not do (empty once one succeeds).
    static QWidget* tasks(DevWorkspaceController* controller, QWidget* parent,
                          const std::function<void(const QString&)>& report);
    static QWidget* activity(DevWorkspaceController* controller, QWidget* parent);
    static QWidget* context(DevWorkspaceController* controller, QWidget* parent);
    // What the panel of `tab` shows now.
    static DevInspectorPanelRecords records(DevWorkspaceController* controller, DevInspectorTab tab);
};
