#include "TestRegistry.h"

#include "FiledBug.h"

#include "base/WorkerRead.h"
#include "browserqa/BrowserTabActions.h"
#include "browserqa/ChromiumBrowserController.h"
#include "db/DevQueries.h"
#include "db/KeptWrites.h"
#include "doubles/DevToolsPeer.h"
#include "doubles/TempDatabase.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
const BrowserQaProject site { QStringLiteral("pj:1"), QStringLiteral("web/site"), QStringLiteral("ctx:dev:site") };

void setNow(LocalDB& db, const QString& iso)
{
    const qint64 ms = QDateTime::fromString(iso, Qt::ISODate).toMSecsSinceEpoch();
    db.setClock([ms] { return ms; });
}

ChromiumBrowserController::Options offline(const QString& dataFolder, const QStringList& executables = {})
{
    ChromiumBrowserController::Options options;
    options.port = 1; // nothing answers there
    options.executables = executables;
    options.dataFolder = dataFolder;
    return options;
}

QStringList row(TempDatabase& t, const QString& sql)
{
    const std::optional<QString> joined = t.engineScalar(sql);
    return joined ? joined->split(QLatin1Char('|')) : QStringList();
}

QStringList sessionRow(TempDatabase& t)
{
    return row(t,
               QStringLiteral("SELECT id||'|'||project_id||'|'||title||'|'||url||'|'||engine||'|'||status||'|'||"
                              "last_capture_path||'|'||last_error||'|'||created_at||'|'||updated_at "
                              "FROM dev_browser_session;"));
}
} // namespace

class TestBrowserTabActions final : public QObject
{
    Q_OBJECT

private slots:
    void displayAndScanAddresses_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("scan"); // "" when no scan runs
        QTest::newRow("page address wins") << " http://x/now "
                                           << "y.test"
                                           << "http://x/now"
                                           << R"({"project_slug":"web\/site","url":"y.test","wait_ms":5000})";
        QTest::newRow("blank page: typed, trimmed")
            << "about:blank"
            << "  https://y.test/a b "
            << "https://y.test/a b"
            << R"({"project_slug":"web\/site","url":"https:\/\/y.test\/a b","wait_ms":5000})";
        // The scan gets no user or password: they would reach its helper and every log it keeps.
        QTest::newRow("credentials left out of the scan")
            << ""
            << "https://admin:S3cr3t@pw@app.test:8443/a?token=R8x2"
            << "https://admin:S3cr3t@pw@app.test:8443/a?token=R8x2"
            << R"({"project_slug":"web\/site","url":"https:\/\/app.test:8443\/a?token=R8x2","wait_ms":5000})";
        QTest::newRow("credentials of an address without a scheme")
            << ""
            << "me:pw@localhost:3000/x@y"
            << "me:pw@localhost:3000/x@y"
            << R"({"project_slug":"web\/site","url":"localhost:3000\/x@y","wait_ms":5000})";
        // An address pasted from a masked record: the placeholders would reach the page's server.
        QTest::newRow("masked parts left out of the scan")
            << ""
            << "https://app.test/a?token=[redacted]&b=2"
            << "https://app.test/a?token=[redacted]&b=2"
            << R"({"project_slug":"web\/site","url":"https:\/\/app.test\/a?b=2","wait_ms":5000})";
        QTest::newRow("nothing yet") << "about:blank"
                                     << " https:// "
                                     << "not opened"
                                     << "";
        QTest::newRow("empty page address, blank field") << ""
                                                         << "  "
                                                         << "not opened"
                                                         << "";
    }

    void displayAndScanAddresses()
    {
        QFETCH(QString, current);
        QFETCH(QString, typed);
        QFETCH(QString, display);
        QFETCH(QString, scan);
        QCOMPARE(BrowserTabActions::displayURL(current, typed), display);
        QCOMPARE(BrowserTabActions::scanArgument("web/site", typed).value_or(QString()), scan);
    }

    // What a placeholder stands in for goes whole: a user without its password would be a failed sign-in.
    void maskedPartsAreLeftOut_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("opened");
        QTest::newRow("password and query value") << "https://alice:[redacted]@app.test/a?token=[redacted]&tab=2#top"
                                                  << "https://app.test/a?tab=2#top";
        QTest::newRow("the only query item") << "http://127.0.0.1:8080/p?api_key=[redacted-api-key]"
                                             << "http://127.0.0.1:8080/p";
        QTest::newRow("percent-encoded") << "https://app.test/a?t=%5Bredacted-token%5D&b=2"
                                         << "https://app.test/a?b=2";
        QTest::newRow("path from its masked segment") << "https://hooks.app.test/services/[redacted]/x?y=1"
                                                      << "https://hooks.app.test/services/?y=1";
        QTest::newRow("fragment") << "https://app.test/cb#access_token=[redacted]"
                                  << "https://app.test/cb";
        QTest::newRow("without a scheme") << "me:[redacted]@localhost:3000/x@y"
                                          << "localhost:3000/x@y";
        QTest::newRow("no placeholder stays as written") << "https://me:pw@app.test/a?&b=[x]#c"
                                                         << "https://me:pw@app.test/a?&b=[x]#c";
    }

    void maskedPartsAreLeftOut()
    {
        QFETCH(QString, url);
        QFETCH(QString, opened);
        QCOMPARE(BrowserTabActions::withoutMaskedParts(url), opened);
    }

    void savedSessionsFollowTheBrowserState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("engineAndStatus");
        QTest::newRow("no browser installed") << "missing" << QStringList { "playwright-chrome", "missing chrome" };
        QTest::newRow("browser installed") << "installed" << QStringList { "playwright-chrome", "chrome ready" };
        QTest::newRow("browser running, none installed") << "running" << QStringList { "chrome-cdp", "live" };
    }

    void savedSessionsFollowTheBrowserState()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, engineAndStatus);
        TempDatabase t;
        setNow(t.db(), QStringLiteral("2026-01-31T09:00:00Z"));
        QTemporaryDir data;
        DevToolsPeer peer;
        ChromiumBrowserController::Options options
            = offline(data.path(), state == "installed" ? QStringList { "/bin/true" } : QStringList {});
        if (state == "running") {
            QVERIFY(peer.start());
            peer.answerNewPage("P1");
            options.port = peer.port();
        }
        ChromiumBrowserController browser(options);
        if (state == "running") {
            browser.open("http://x");
            QTRY_VERIFY(browser.isRunning());
        }
        BrowserTabActions actions(t.db(), browser);
        QCOMPARE(actions.chromiumStatusLabel(), engineAndStatus.last());
        QVERIFY(actions.saveBrowserSession(site, " 127.0.0.1:3000 ").ok());
        QCOMPARE(sessionRow(t),
                 (QStringList { "browser:pj:1", "pj:1", "Browser QA", "https://127.0.0.1:3000" } + engineAndStatus
                  + QStringList { "", "", "2026-01-31T09:00:00Z", "2026-01-31T09:00:00Z" }));
    }

    void aCaptureReplacesTheStoredPathAndASaveKeepsIt()
    {
        TempDatabase t;
        QTemporaryDir data;
        ChromiumBrowserController browser(offline(data.path()));
        BrowserTabActions actions(t.db(), browser);
        setNow(t.db(), QStringLiteral("2026-01-31T09:00:00Z"));
        QVERIFY(actions.saveBrowserSession(site, "https://").ok());

        setNow(t.db(), QStringLiteral("2026-01-31T09:01:00Z"));
        const BrowserCaptureResult capture = actions.captureEvidence(site, "x.test", "  seen it \n");
        QVERIFY(capture.package);
        QCOMPARE(capture.sessionError, QString());
        QVERIFY(capture.package->jsonPath.startsWith(data.filePath("BrowserQA/web-site/manual-")));
        QCOMPARE(sessionRow(t),
                 (QStringList { "browser:pj:1", "pj:1", "Chromium", "https://x.test", "chrome-cdp", "captured",
                                capture.package->jsonPath, "", "2026-01-31T09:00:00Z", "2026-01-31T09:01:00Z" }));
        QFile record(capture.package->jsonPath);
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(record.readAll()).object().value("note").toString(), QString("seen it"));

        setNow(t.db(), QStringLiteral("2026-01-31T09:02:00Z"));
        QVERIFY(actions.saveBrowserSession(site, "x.test").ok());
        QCOMPARE(sessionRow(t).at(6), capture.package->jsonPath);
        QCOMPARE(sessionRow(t).at(5), QStringLiteral("missing chrome"));
        QCOMPARE(sessionRow(t).at(8), QStringLiteral("2026-01-31T09:00:00Z"));
    }

    // Capture from the tab masks and writes its record off the GUI thread: the result comes back later, with the
    // record and the row written; a browser gone meanwhile gets nothing back.
    void aBackgroundCaptureReportsWhenItsRecordIsWritten()
    {
        TempDatabase t;
        QTemporaryDir data;
        auto browser = std::make_unique<ChromiumBrowserController>(offline(data.path()));
        std::optional<BrowserCaptureResult> captured;
        BrowserTabActions(t.db(), *browser)
            .captureEvidenceInBackground(site, "x.test", " token=abcdefgh ",
                                         [&captured](const BrowserCaptureResult& result) { captured = result; });
        QTRY_VERIFY_WITH_TIMEOUT(captured.has_value(), 20000);
        QVERIFY(captured->package);
        QCOMPARE(sessionRow(t).at(6), captured->package->jsonPath);
        QFile record(captured->package->jsonPath);
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(record.readAll()).object().value("note").toString(),
                 QString("token=[redacted]"));

        bool called = false;
        BrowserTabActions(t.db(), *browser)
            .captureEvidenceInBackground(site, "x.test", "later",
                                         [&called](const BrowserCaptureResult&) { called = true; });
        browser.reset();
        waitForWorkers();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }

    // A capture taken while another program writes: its row is kept, not lost, and the capture is reported once the
    // row is stored.
    void aCaptureUnderAHeldLockIsRecordedWhenFree()
    {
        TempDatabase t;
        t.db().setBusyTimeout(100);
        QTemporaryDir data;
        ChromiumBrowserController browser(offline(data.path()));
        std::optional<BrowserCaptureResult> captured;
        QVERIFY(t.engineExec("BEGIN IMMEDIATE;"));
        BrowserTabActions(t.db(), browser)
            .captureEvidenceInBackground(site, "x.test", "seen",
                                         [&captured](const BrowserCaptureResult& result) { captured = result; });
        QTRY_COMPARE_WITH_TIMEOUT(t.db().kept().pendingCount(), 1, 20000);
        QVERIFY(!captured);
        QVERIFY(t.engineExec("COMMIT;"));
        QTRY_VERIFY(captured.has_value());
        QVERIFY(captured->package);
        QCOMPARE(captured->sessionError, QString());
        QCOMPARE(sessionRow(t).at(6), captured->package->jsonPath);
    }

    // Create Bug Task takes its capture as Capture does: the record is masked and written off the GUI thread, the
    // rows once it is; a browser gone meanwhile gets nothing back.
    void aBugIsFiledOnceItsRecordIsWritten()
    {
        TempDatabase t;
        QTemporaryDir data;
        auto browser = std::make_unique<ChromiumBrowserController>(offline(data.path()));
        const BrowserBugReport report { "x.test", "token=abcdefgh", "Broken", "high", "me" };
        std::optional<Result<BrowserBugFiled>> filed;
        BrowserTabActions(t.db(), *browser)
            .submitBrowserBug(site, report, std::nullopt,
                              [&filed](Result<BrowserBugFiled> result, std::optional<BrowserBugCapture>) {
                                  filed = std::move(result);
                              });
        QVERIFY(!filed);
        QCOMPARE(t.engineScalar("SELECT count(*) FROM work_item;"), std::optional<QString>("0"));
        QTRY_VERIFY(filed.has_value());
        QVERIFY2(filed->ok(), qPrintable(filed->error()));
        QFile record((*filed)->capturePath);
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(record.readAll()).object().value("note").toString(),
                 QString("token=[redacted]"));
        QCOMPARE(t.engineScalar("SELECT count(*) FROM work_item;"), std::optional<QString>("1"));

        bool called = false;
        BrowserTabActions(t.db(), *browser)
            .submitBrowserBug(site, report, std::nullopt,
                              [&called](Result<BrowserBugFiled>, std::optional<BrowserBugCapture>) { called = true; });
        browser.reset();
        waitForWorkers();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!called);
        QCOMPARE(t.engineScalar("SELECT count(*) FROM work_item;"), std::optional<QString>("1"));
    }

    void aFiledBugWritesTheSessionItemAndEvidence()
    {
        TempDatabase t;
        setNow(t.db(), QStringLiteral("2026-01-31T09:00:00Z"));
        t.engineExec(QStringLiteral("INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) "
                                    "VALUES('ctx:dev:site', 'dev', 'project', 'site', 'Site', 'active', 'old');"));
        QTemporaryDir data;
        ChromiumBrowserController browser(offline(data.path()));
        BrowserTabActions actions(t.db(), browser);

        std::optional<BrowserBugCapture> capture;
        const Result<BrowserBugFiled> filed = filedBug(
            actions, site, { " y.test/cart ", "  Cart is empty\nafter login ", "  Cart empty  ", " medium", "   " },
            capture);
        QVERIFY2(filed.ok(), qPrintable(filed.error()));
        QVERIFY(!capture);
        QVERIFY(filed->workItemId.startsWith("item:swift:"));
        QCOMPARE(filed->workItemId, filed->workItemId.toLower());
        QVERIFY(filed->capturePath.endsWith("/evidence.json"));
        QCOMPARE(filed->warnings, QStringList());

        QCOMPARE(sessionRow(t).mid(0, 7),
                 (QStringList { "browser:pj:1", "pj:1", "Chromium", "https://y.test/cart", "playwright-chrome",
                                "captured", filed->capturePath }));
        QCOMPARE(row(t,
                     "SELECT id||'|'||context_id||'|'||module||'|'||kind||'|'||title||'|'||status||'|'||priority||"
                     "'|'||owner||'|'||COALESCE(session_id,'NULL')||'|'||source||'|'||due_at||'|'||metadata_json||"
                     "'|'||created_at||'|'||updated_at FROM work_item;"),
                 (QStringList { filed->workItemId, "ctx:dev:site", "dev", "bug", "Cart empty", "open", " medium",
                                "unassigned", "NULL", "browser-manual", "", "{}", "2026-01-31T09:00:00Z",
                                "2026-01-31T09:00:00Z" }));
        QCOMPARE(t.engineScalar("SELECT summary FROM work_item;"),
                 std::optional<QString>("Manual Browser bug report.\nURL: y.test/cart\nConsole warnings/errors: 0\n"
                                        "Network failures/errors: 0\n\nCart is empty\nafter login"));
        QCOMPARE(row(t,
                     "SELECT context_id||'|'||module||'|'||item_id||'|'||COALESCE(session_id,'NULL')||'|'||kind||"
                     "'|'||title||'|'||source||'|'||uri||'|'||metadata_json FROM work_evidence;"),
                 (QStringList { "ctx:dev:site", "dev", filed->workItemId, "NULL", "browser-capture",
                                "Browser evidence for Cart empty", "chromium", filed->capturePath, "{}" }));
        QCOMPARE(t.engineScalar("SELECT summary FROM work_evidence;"),
                 std::optional<QString>("URL: https://y.test/cart\nConsole warnings/errors: 0\n"
                                        "Network failures/errors: 0"));
        QVERIFY(t.engineScalar("SELECT id FROM work_evidence;")->startsWith("ev:swift:"));
        QCOMPARE(t.engineScalar("SELECT updated_at FROM work_context;"),
                 std::optional<QString>("2026-01-31T09:00:00Z"));
    }

    void aBugWhoseItemCannotBeWrittenFails()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral("DROP TABLE work_item;"));
        QTemporaryDir data;
        QFile blocker(data.filePath("BrowserQA")); // no capture either
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        ChromiumBrowserController browser(offline(data.path()));
        BrowserTabActions actions(t.db(), browser);

        std::optional<BrowserBugCapture> capture;
        const Result<BrowserBugFiled> filed
            = filedBug(actions, { "pj:1", "site", std::nullopt }, { "", "", "Broken", "high", "me" }, capture);
        QCOMPARE(filed.error(), QStringLiteral("Creating the work item failed: the work_item table is missing"));
        // The session is recorded without a capture; no evidence is written without its item.
        QCOMPARE(sessionRow(t).mid(4, 3), (QStringList { "playwright-chrome", "reported", "" }));
        QCOMPARE(t.engineScalar("SELECT count(*) FROM work_evidence;"), std::optional<QString>("0"));
        QVERIFY(capture && capture->sessionRecorded);
    }

    // Another connection holds the write lock while Create is pressed: nothing is filed, and pressing it again once
    // the lock is gone files the first capture with one session write, one item and one evidence row.
    void createAgainAfterAFailedWriteFilesTheFirstCaptureOnce()
    {
        TempDatabase t;
        t.db().setBusyTimeout(50);
        setNow(t.db(), QStringLiteral("2026-01-31T09:00:00Z"));
        QTemporaryDir data;
        ChromiumBrowserController browser(offline(data.path()));
        BrowserTabActions actions(t.db(), browser);
        const BrowserBugReport report { "y.test", "note", "Broken", "high", "me" };

        std::optional<BrowserBugCapture> capture;
        QVERIFY(t.engineExec(QStringLiteral("BEGIN IMMEDIATE;")));
        const Result<BrowserBugFiled> refused = filedBug(actions, site, report, capture);
        QVERIFY(t.engineExec(QStringLiteral("ROLLBACK;")));
        QCOMPARE(refused.error(),
                 QStringLiteral("Filing the bug failed: the database is busy (another program is writing)"));
        QCOMPARE(
            t.engineScalar("SELECT (SELECT count(*) FROM work_item) + (SELECT count(*) FROM dev_browser_session);"),
            std::optional<QString>("0"));
        QVERIFY(capture && !capture->capturePath.isEmpty() && !capture->sessionRecorded);
        const QString firstCapture = capture->capturePath;

        setNow(t.db(), QStringLiteral("2026-01-31T09:05:00Z"));
        const Result<BrowserBugFiled> filed = filedBug(actions, site, report, capture);
        QVERIFY2(filed.ok(), qPrintable(filed.error()));
        QCOMPARE(filed->capturePath, firstCapture);
        QVERIFY(!capture);
        QCOMPARE(sessionRow(t).at(6), firstCapture);
        QCOMPARE(t.engineScalar("SELECT count(*) FROM work_item;"), std::optional<QString>("1"));
        QCOMPARE(t.engineScalar("SELECT count(*)||' '||item_id FROM work_evidence;"),
                 std::optional<QString>("1 " + filed->workItemId));
        // One capture folder for the one bug.
        QCOMPARE(
            QDir(QFileInfo(firstCapture).absolutePath() + "/..").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
            1);
    }
};

PAVONET_TEST_CLASS(TestBrowserTabActions)
#include "TestBrowserTabActions.moc"
