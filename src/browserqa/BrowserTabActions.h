#pragma once

#include "base/Result.h"
#include "browserqa/BrowserEvidence.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ChromiumBrowserController;
class LocalDB;
struct DevBrowserSessionWrite;

// The selected project of the developer workspace, as the Browser tab's actions need it.
struct BrowserQaProject
{
    QString id;
    QString slug;
    std::optional<QString> workContextId; // the project's dev work context, when it has one
};

// What the bug sheet holds when "Create Bug Task" is pressed.
struct BrowserBugReport
{
    QString browserURL; // the URL field as typed
    QString note;
    QString title;
    QString severity; // "high", "medium" or "low", written as it is
    QString owner;
};

// The capture of a bug report with what was counted at that moment. Kept by the sheet while its work item is not
// written, so that pressing Create again files this capture instead of taking and recording another.
struct BrowserBugCapture
{
    QString projectId;
    QString url; // normalised
    QString note; // trimmed
    QString capturePath; // empty when the capture failed
    QString displayURL;
    int consoleCount = 0;
    int networkCount = 0;
    bool sessionRecorded = false; // the session row took this capture
};

// A filed bug.
struct BrowserBugFiled
{
    QString workItemId;
    QString capturePath; // "evidence.json" (or the picture) of the capture; empty when the capture failed
    // Writes besides the work item that did not happen (the session or evidence row), one line each.
    QStringList warnings;
};

// A capture taken from the Browser tab.
struct BrowserCaptureResult
{
    std::optional<BrowserEvidencePackage> package; // none: the capture failed; the controller's lastError says why
    QString sessionError; // why the session row was not written; empty when it was
};

// What the Browser tab's buttons write: the project's one browser session row, a capture with its row, and a filed
// bug (capture, session, work item, evidence). Runs on the GUI thread over the application's connection; each call
// writes synchronously and reports what it could not write.
class BrowserTabActions final
{
public:
    BrowserTabActions(LocalDB& db, ChromiumBrowserController& browser);

    // The readiness word of the status badge and of a saved session: "live" while the browser runs, "chrome ready"
    // when one is installed, else "missing chrome".
    QString chromiumStatusLabel() const;
    // The address the tab shows: the page's own unless it is empty or about:blank, else the typed one unless it is
    // empty or a bare "https://", else "not opened".
    static QString displayURL(const QString& currentURL, const QString& browserURL);
    // The one argument of the automated scan as compact JSON ("project_slug", "url" as typed but without a user and
    // password or masked parts, "wait_ms" 5000, every "/" written "\/"); none when the typed address is blank or a
    // bare "https://".
    // It holds the page's query (tokens among it): hand it to the scan in a private file, never on a command line.
    static std::optional<QString> scanArgument(const QString& projectSlug, const QString& browserURL);
    // An address without the "user:password@" of its authority, otherwise as written.
    static QString withoutCredentials(const QString& url);
    // An address without what a mask placeholder ("[redacted]", "[redacted-token]", ...) stands in: the user and
    // password of an authority that holds one, the query items that hold one, the path from the segment that holds
    // one, and such a fragment. An address without a placeholder is returned as written.
    static QString withoutMaskedParts(const QString& url);

    // Save Session (also the first step of Open and Automated Scan): the row with the normalised typed address,
    // "Browser QA", and the engine and status of the browser's state. The stored capture path is kept.
    Result<void> saveBrowserSession(const BrowserQaProject& project, const QString& browserURL);
    // Capture: an evidence folder with the note (trimmed), then the row "captured" with its path.
    BrowserCaptureResult captureEvidence(const BrowserQaProject& project, const QString& browserURL,
                                         const QString& note);
    // The same with the record masked off the GUI thread; its row is kept while another program writes
    // (LocalDB::kept()). `done` gets the result on the GUI thread once the row is stored, and is not called when the
    // browser is gone by then. The database must outlive the browser (the application's).
    void captureEvidenceInBackground(const BrowserQaProject& project, const QString& browserURL, const QString& note,
                                     std::function<void(BrowserCaptureResult)> done);
    // What Create Bug Task gives back: the bug filed or why not, and the capture to pass back on the next press.
    using BugFiled = std::function<void(Result<BrowserBugFiled> filed, std::optional<BrowserBugCapture> capture)>;
    // Create Bug Task: a capture, the session row ("captured", or "reported" without a capture), a work item of kind
    // "bug" and its evidence row tied to it by id. Fails, and the sheet should stay open with its text, when the work
    // item is not written; then no evidence row is written either, and the capture handed back is the one taken.
    // Passed back for the same project, address and note, that capture is filed again instead of a new one. A new
    // capture's record is masked and written off the GUI thread, as Capture's, and the rows once it is; `done` gets
    // the outcome on the GUI thread, and is not called when the browser is gone by then.
    void submitBrowserBug(const BrowserQaProject& project, const BrowserBugReport& report,
                          std::optional<BrowserBugCapture> capture, BugFiled done);

private:
    // A capture whose record is masked and written off the GUI thread; `then` gets it with actions over the same
    // database and browser, on the GUI thread, while the browser lives.
    void captureInBackground(const QString& projectSlug, const QString& url, const QString& note,
                             std::function<void(BrowserTabActions&, std::optional<BrowserEvidencePackage>)> then);
    // The rows of a bug whose capture is taken.
    Result<BrowserBugFiled> fileBug(const BrowserQaProject& project, const BrowserBugReport& report,
                                    std::optional<BrowserBugCapture>& capture);
    // The row "captured" of a capture taken; the result says what was not written.
    BrowserCaptureResult recordCapture(const BrowserQaProject& project, const QString& url,
                                       std::optional<BrowserEvidencePackage> package);
    // The project's session row with the masked texts and the browser's last error.
    DevBrowserSessionWrite sessionRow(const BrowserQaProject& project, const QString& title, const QString& url,
                                      const QString& engine, const QString& status, const QString& capturePath) const;
    Result<void> writeSession(const BrowserQaProject& project, const QString& title, const QString& url,
                              const QString& engine, const QString& status, const QString& capturePath);

    LocalDB& m_db;
    ChromiumBrowserController& m_browser;
};
