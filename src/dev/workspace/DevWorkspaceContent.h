#pragma once

#include "dev/workspace/DevWorkspaceEnums.h"
#include "dev/workspace/DevWorkspaceState.h"
#include "dev/workspace/WorkConsoleContext.h"

#include <QString>

class DevWorkspaceController;
class QWidget;

// What fills the workspace's places: the content of each workbench tab, the right inspector (open and folded) and
// the four sheets. A place whose panel is not part of the application yet gets a placeholder; adding a panel means
// returning it from the matching function below.
class DevWorkspaceContent final
{
public:
    DevWorkspaceContent() = delete;

    // The title of a tab's panel frame ("Living SRS", "DEV Assistant", ...); empty for Terminal, which has no frame.
    static QString panelTitle(DevWorkspaceTab tab, WorkConsoleArea area);
    static QString panelSubtitle(DevWorkspaceTab tab);
    // The tab's content: the Terminal tab as it stands, every other tab's panel inside its frame.
    static QWidget* makeTab(DevWorkspaceTab tab, DevWorkspaceController* controller, QWidget* parent);
    static QWidget* makeInspector(DevWorkspaceController* controller, QWidget* parent);
    static QWidget* makeCollapsedInspector(DevWorkspaceController* controller, QWidget* parent);
    // The content of a sheet's window, which is `sheetWidth` wide and as tall as its content.
    static QWidget* makeSheet(DevWorkspaceSheet sheet, DevWorkspaceController* controller, QWidget* parent);
    static int sheetWidth(DevWorkspaceSheet sheet);
    static QString sheetTitle(DevWorkspaceSheet sheet);

private:
    // The panel of a tab other than Terminal, without its frame; none while it is not built.
    static QWidget* makePanel(DevWorkspaceTab tab, DevWorkspaceController* controller, QWidget* parent);
};
