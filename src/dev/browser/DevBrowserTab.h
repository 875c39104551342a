#pragma once

#include "base/Result.h"
#include "db/DevRows.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class BrowserTabActions;
class DevWorkspaceController;
struct BrowserBugCapture;
struct BrowserBugFiled;
struct BrowserQaProject;

// One step of the Browser tab's journey strip.
struct DevJourneyStep
{
    QString title;
    QString detail;
    bool done = false;
    bool active = false;

    bool operator==(const DevJourneyStep&) const = default;
};

// What the journey strip and the evidence preview are drawn from.
struct DevBrowserProgress
{
    bool running = false;
    bool hasFrame = false;
    QString displayURL;
    QString evidenceLabel; // the newest saved capture's file name, or "none"
    int issueCount = 0;
    QString bugNote;
};

// A quick action's new shell: its label and the command typed into it, if any.
struct DevQuickAction
{
    QString label;
    std::optional<QString> command;

    bool operator==(const DevQuickAction&) const = default;
};

// The Browser tab's rules and the actions behind its buttons, over the workspace's controller and its browser: the
// values the views show, and the writes and terminal tabs the buttons start. GUI thread only; without a browser
// (the workspace never came on screen) the actions do nothing.
class DevBrowserTab final
{
public:
    explicit DevBrowserTab(DevWorkspaceController& controller);

    // ---- Shown values ---------------------------------------------------------------------------------------------
    // The file name of the newest row's capture (the whole path when it ends in "/"); "none" without one.
    static QString latestEvidenceLabel(const QList<DevBrowserSessionRow>& sessions);
    // "0 signals", "1 signal", "3 signals".
    static QString signalText(int count);
    static bool evidenceReady(const DevBrowserProgress& progress);
    static QList<DevJourneyStep> journey(const DevBrowserProgress& progress);
    // The title the bug sheet opens with: the note's first line cut to 96 characters, else "Browser bug on " and the
    // last part of the address's path (its host without one).
    static QString bugTitle(const QString& note, const QString& normalizedURL);

    // ---- Terminal commands ----------------------------------------------------------------------------------------
    // The new shell of a quick-action title (matched lower-cased, not trimmed); `devServer` is the dev-server command
    // of the project's folder.
    static DevQuickAction quickAction(const QString& title, const QString& devServer);
    // "npm run dev", "cargo run" or "swift run" by the project file in `folder`, else "pwd && ls -la".
    static QString devServerCommand(const QString& folder);
    // The folder a stored capture path names: the path itself when it is a folder, else the folder that holds it
    // (a capture row names its "evidence.json"); always absolute, so it never reads as an option.
    static QString evidenceFolder(const QString& path);
    // Opens `folder` with the desktop and lists it when it is a folder; otherwise makes, opens and lists root. Only a
    // folder is handed to the opener, never a file a row names.
    static QString evidenceCommand(const QString& folder, const QString& root);
    // The external scan program (its path quoted: a home folder may hold a space) given the scan's JSON as its one
    // argument, as it expects, read from `argumentFile`, which is removed as soon as it is open: the address stays
    // out of the typed line and the shell's record, and it carries no user or password (the program's own argument
    // list is the one place it shows).
    static QString scanCommand(const QString& homeFolder, const QString& argumentFile);
    // Where the scans' argument files wait for their shells, under the application's data folder.
    static QString scanFolder(const QString& dataFolder);
    // Removes every argument file there: a run that ended left only files of shells that never ran.
    static void removeScanFiles(const QString& dataFolder);

    DevBrowserProgress progress() const;
    // "live", "chrome ready" or "missing chrome".
    QString statusLabel() const;
    bool hasProject() const;

    // ---- Actions --------------------------------------------------------------------------------------------------
    void openBrowserURL();
    void saveBrowserSession();
    void captureEvidence();
    void prepareBugReport();
    void runScan();
    // A path of a capture; none for the newest row's capture, else the evidence folder.
    void openEvidence(const std::optional<QString>& path);
    void runQuickAction(const QString& title);
    // Create Bug Task, whose record is written off the GUI thread: `done` gets the outcome later, unless the workspace
    // has closed by then. On success the note empties, the sheet closes and the Tasks tab shows; on failure the sheet
    // keeps its fields and the failure says why. A press while a bug is being filed does nothing.
    void submitBug(std::function<void(Result<void>)> done);

private:
    void finishBug(const Result<BrowserBugFiled>& filed, const std::optional<BrowserBugCapture>& capture,
                   const std::function<void(Result<void>)>& done);
    std::optional<BrowserQaProject> project() const;
    QString evidenceRoot() const;

    DevWorkspaceController& m_controller;
};
