#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

// The checks that look at every screen the user can reach, on the demo's data (one account per channel, a few hundred
// conversations, drafts waiting for approval, work items) with an Ops process and a DEV project: each area and each of
// its modules and tabs, each Settings section and each tab of the tray panel, shown in turn.
namespace EveryScreen {
// Before the application is made: the MCP server and the web workspace on ports nothing answers.
void useFreePorts();
// Calls `look` with each screen's name and the window that shows it. Fails the running test where a screen does not
// come; the caller returns when QTest::currentTestFailed().
void walk(const std::function<void(const QString& screen, QWidget* window)>& look);
// Where a widget sits, for a failure message: the object names (else class names) of it and its parents.
QString pathOf(QObject* object);
} // namespace EveryScreen
