#pragma once

class DevWorkspaceController;
class QWidget;

// The four panels of the right inspector, built afresh from the workspace's state each time they are shown or what
// they read changes: Team (the member, the project's running terminals and agents, launch buttons and the safety
// note), Tasks (open work with Task and Bug, evidence sources with Capture and Browser, the project's asks, open
// bugs), Activity (the project's latest updates) and Context (the project's folders and host, the shortcuts).
class DevInspectorPanels final
{
public:
    DevInspectorPanels() = delete;

    static QWidget* team(DevWorkspaceController* controller, QWidget* parent);
    static QWidget* tasks(DevWorkspaceController* controller, QWidget* parent);
    static QWidget* activity(DevWorkspaceController* controller, QWidget* parent);
    static QWidget* context(DevWorkspaceController* controller, QWidget* parent);
};
