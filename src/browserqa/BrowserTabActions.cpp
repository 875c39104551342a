#include "browserqa/BrowserTabActions.h"

#include "base/Redaction.h"
#include "browserqa/ChromiumBrowserController.h"
#include "db/DevQueries.h"
#include "db/DevRows.h"
#include "db/KeptWrites.h"
#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "db/WorkRows.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace {
const QString devModule = QStringLiteral("dev");
const QString cdpEngine = QStringLiteral("chrome-cdp");
const QString fallbackEngine = QStringLiteral("playwright-chrome");
const QString bareScheme = QStringLiteral("https://");
} // namespace

BrowserTabActions::BrowserTabActions(LocalDB& db, ChromiumBrowserController& browser)
    : m_db(db)
    , m_browser(browser)
{
}

QString BrowserTabActions::chromiumStatusLabel() const
{
    if (m_browser.isRunning())
        return QStringLiteral("live");
    // No embedded Chromium runtime is bundled on Linux, so there is no "cef ready".
    return m_browser.chromePath() ? QStringLiteral("chrome ready") : QStringLiteral("missing chrome");
}

QString BrowserTabActions::displayURL(const QString& currentURL, const QString& browserURL)
{
    const QString current = currentURL.trimmed();
    if (!current.isEmpty() && current != QLatin1String("about:blank"))
        return current;
    const QString typed = browserURL.trimmed();
    if (!typed.isEmpty() && typed != bareScheme)
        return typed;
    return QStringLiteral("not opened");
}

std::optional<QString> BrowserTabActions::scanArgument(const QString& projectSlug, const QString& browserURL)
{
    const QString url = browserURL.trimmed();
    if (url.isEmpty() || url == bareScheme)
        return std::nullopt;
    const QJsonObject argument { { QStringLiteral("project_slug"), projectSlug },
                                 { QStringLiteral("url"), withoutMaskedParts(withoutCredentials(url)) },
                                 { QStringLiteral("wait_ms"), 5000 } };
    return QString::fromUtf8(BrowserEvidence::jsonWithEscapedSlashes(QJsonDocument(argument), false));
}

QString BrowserTabActions::withoutCredentials(const QString& url)
{
    // The authority runs from after "scheme://" (or the start, for an address typed without one) to the first "/",
    // "?" or "#"; its credentials end at its last "@".
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    const qsizetype start = scheme >= 0 ? scheme + 3 : 0;
    qsizetype end = start;
    while (end < url.size() && url.at(end) != u'/' && url.at(end) != u'?' && url.at(end) != u'#')
        ++end;
    const qsizetype at = url.lastIndexOf(u'@', end - 1);
    if (at < start || end == start)
        return url;
    return url.left(start) + url.mid(at + 1);
}

QString BrowserTabActions::withoutMaskedParts(const QString& url)
{
    static const QRegularExpression placeholder(QStringLiteral(R"(\[redacted(?:-[a-z]+)*\])"));
    const auto masked
        = [](const QString& part) { return placeholder.match(QUrl::fromPercentEncoding(part.toUtf8())).hasMatch(); };
    if (!masked(url))
        return url;
    QString rest = url;
    QString fragment;
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        fragment = rest.mid(hash);
        rest.truncate(hash);
    }
    QString query;
    if (const qsizetype mark = rest.indexOf(u'?'); mark >= 0) {
        query = rest.mid(mark + 1);
        rest.truncate(mark);
    }
    const qsizetype scheme = rest.indexOf(QLatin1String("://"));
    const qsizetype start = scheme >= 0 ? scheme + 3 : 0;
    qsizetype end = rest.indexOf(u'/', start);
    if (end < 0)
        end = rest.size();
    QString authority = rest.mid(start, end - start);
    // The user goes with a masked password: the server would take the pair for a failed sign-in.
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0 && masked(authority.left(at)))
        authority = authority.mid(at + 1);
    QStringList segments = rest.mid(end).split(u'/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (masked(segments.at(i))) {
            segments.resize(i + 1);
            segments.last().clear();
            break;
        }
    }
    QStringList items;
    for (const QString& item : query.split(u'&', Qt::SkipEmptyParts)) {
        if (!masked(item))
            items << item;
    }
    QString result = rest.left(start) + authority + segments.join(u'/');
    if (!items.isEmpty())
        result += u'?' + items.join(u'&');
    if (!masked(fragment))
        result += fragment;
    return result;
}

DevBrowserSessionWrite BrowserTabActions::sessionRow(const BrowserQaProject& project, const QString& title,
                                                     const QString& url, const QString& engine, const QString& status,
                                                     const QString& capturePath) const
{
    // A page's address and title, and an error that quotes them, may carry credentials.
    return { project.id,
             Redaction::mask(title),
             Redaction::mask(url),
             engine,
             status,
             capturePath,
             Redaction::mask(m_browser.lastError()) };
}

Result<void> BrowserTabActions::writeSession(const BrowserQaProject& project, const QString& title, const QString& url,
                                             const QString& engine, const QString& status, const QString& capturePath)
{
    return DevQueries(m_db).upsertDevBrowserSession(sessionRow(project, title, url, engine, status, capturePath));
}

Result<void> BrowserTabActions::saveBrowserSession(const BrowserQaProject& project, const QString& browserURL)
{
    const bool running = m_browser.isRunning();
    return m_db.press(QStringLiteral("Saving the browser session"), [&] {
        return writeSession(project, QStringLiteral("Browser QA"), ChromiumBrowserController::normalizedURL(browserURL),
                            running ? cdpEngine : fallbackEngine,
                            running ? QStringLiteral("live") : chromiumStatusLabel(), QString());
    });
}

BrowserCaptureResult BrowserTabActions::captureEvidence(const BrowserQaProject& project, const QString& browserURL,
                                                        const QString& note)
{
    const QString url = ChromiumBrowserController::normalizedURL(browserURL);
    return recordCapture(project, url, m_browser.saveEvidence(project.slug, url, note.trimmed()));
}

void BrowserTabActions::captureEvidenceInBackground(const BrowserQaProject& project, const QString& browserURL,
                                                    const QString& note, std::function<void(BrowserCaptureResult)> done)
{
    const QString url = ChromiumBrowserController::normalizedURL(browserURL);
    captureInBackground(
        project.slug, url, note.trimmed(),
        [project, url, done = std::move(done)](BrowserTabActions& actions,
                                               std::optional<BrowserEvidencePackage> package) {
            if (!package) {
                done({ std::nullopt, QString() });
                return;
            }
            // The capture is on disk; its row is kept while another program writes, and `done` follows it.
            const DevBrowserSessionWrite row = actions.sessionRow(project, actions.m_browser.title(), url, cdpEngine,
                                                                  QStringLiteral("captured"), package->jsonPath);
            actions.m_db.kept().write(
                QStringLiteral("Saving the browser session"),
                [row](LocalDB& connection) { return DevQueries(connection).upsertDevBrowserSession(row); },
                &actions.m_browser,
                [package, done](Result<void> stored) {
                    done({ package, stored.error() });
                });
        });
}

void BrowserTabActions::captureInBackground(
    const QString& projectSlug, const QString& url, const QString& note,
    std::function<void(BrowserTabActions&, std::optional<BrowserEvidencePackage>)> then)
{
    // Called back only while the browser lives; the database outlives it.
    m_browser.saveEvidenceInBackground(
        projectSlug, url, note,
        [db = &m_db, browser = &m_browser, then = std::move(then)](std::optional<BrowserEvidencePackage> package) {
            BrowserTabActions actions(*db, *browser);
            then(actions, std::move(package));
        });
}

BrowserCaptureResult BrowserTabActions::recordCapture(const BrowserQaProject& project, const QString& url,
                                                      std::optional<BrowserEvidencePackage> package)
{
    BrowserCaptureResult result { std::move(package), QString() };
    if (!result.package)
        return result;
    const Result<void> session = m_db.press(QStringLiteral("Saving the browser session"), [&] {
        return writeSession(project, m_browser.title(), url, cdpEngine, QStringLiteral("captured"),
                            result.package->jsonPath);
    });
    result.sessionError = session.error();
    return result;
}

void BrowserTabActions::submitBrowserBug(const BrowserQaProject& project, const BrowserBugReport& report,
                                         std::optional<BrowserBugCapture> capture, BugFiled done)
{
    const QString url = ChromiumBrowserController::normalizedURL(report.browserURL);
    const QString note = report.note.trimmed();
    // A capture whose bug was not filed is filed now: another would add a second folder for one bug.
    if (capture && capture->projectId == project.id && capture->url == url && capture->note == note) {
        Result<BrowserBugFiled> filed = fileBug(project, report, capture);
        done(std::move(filed), std::move(capture));
        return;
    }
    // Counted as the capture takes its record, which has the same figures.
    BrowserBugCapture taken { project.id,
                              url,
                              note,
                              QString(),
                              displayURL(m_browser.currentURL(), report.browserURL),
                              int(m_browser.consoleEvents().size()),
                              int(m_browser.networkEvents().size()) };
    captureInBackground(project.slug, url, note,
                        [project, report, taken, done = std::move(done)](
                            BrowserTabActions& actions, std::optional<BrowserEvidencePackage> package) mutable {
                            taken.capturePath = package ? package->jsonPath : QString();
                            std::optional<BrowserBugCapture> kept = std::move(taken);
                            Result<BrowserBugFiled> filed = actions.fileBug(project, report, kept);
                            done(std::move(filed), std::move(kept));
                        });
}

Result<BrowserBugFiled> BrowserTabActions::fileBug(const BrowserQaProject& project, const BrowserBugReport& report,
                                                   std::optional<BrowserBugCapture>& capture)
{
    const QString url = capture->url;
    const QString note = capture->note;
    const QString title = report.title.trimmed();
    const QString owner = report.owner.trimmed().isEmpty() ? QStringLiteral("unassigned") : report.owner.trimmed();

    BrowserBugFiled filed;
    // The rows are one press: under another program's write lock none is written, and the capture waits for the
    // retry.
    LocalDB::Press press(m_db, QStringLiteral("Filing the bug"));
    if (!press.isActive()) {
        qWarning().noquote() << "BrowserTabActions.submitBrowserBug:" << press.failure().message;
        return press.failure();
    }
    bool sessionWritten = false;
    if (!capture->sessionRecorded) {
        const Result<void> session
            = writeSession(project, m_browser.title(), url, m_browser.isRunning() ? cdpEngine : fallbackEngine,
                           capture->capturePath.isEmpty() ? QStringLiteral("reported") : QStringLiteral("captured"),
                           capture->capturePath);
        sessionWritten = session.ok();
        if (!session.ok())
            filed.warnings << session.error();
    }
    filed.capturePath = capture->capturePath;
    const QString consoleCount = QString::number(capture->consoleCount);
    const QString networkCount = QString::number(capture->networkCount);
    const QString summary = QStringList { QStringLiteral("Manual Browser bug report."),
                                          QStringLiteral("URL: ") + capture->displayURL,
                                          QStringLiteral("Console warnings/errors: ") + consoleCount,
                                          QStringLiteral("Network failures/errors: ") + networkCount,
                                          QString(),
                                          note.isEmpty() ? QStringLiteral("No note supplied.") : note }
                                .join(QLatin1Char('\n'));

    const Result<QString> item = WorkQueries(m_db).insertWorkItem(
        { project.workContextId, devModule, QStringLiteral("bug"), Redaction::mask(title), QStringLiteral("open"),
          report.severity, owner, std::nullopt, QStringLiteral("browser-manual"), Redaction::mask(summary),
          QString() });
    if (!item.ok()) {
        // No evidence without its item: the retry writes both, once. The session row stays, as its capture does.
        qWarning().noquote() << "BrowserTabActions.submitBrowserBug:" << item.error();
        if (sessionWritten && press.commit().ok())
            capture->sessionRecorded = true;
        return Failure { item.error() };
    }
    filed.workItemId = *item;

    // Tied to the item by the id just written.
    const Result<QString> evidence = WorkQueries(m_db).insertWorkEvidence(
        { project.workContextId, devModule, *item, std::nullopt, QStringLiteral("browser-capture"),
          Redaction::mask(QStringLiteral("Browser evidence for ") + title), QStringLiteral("chromium"),
          filed.capturePath.isEmpty() ? Redaction::mask(url) : filed.capturePath,
          Redaction::mask(QStringList { QStringLiteral("URL: ") + url,
                                        QStringLiteral("Console warnings/errors: ") + consoleCount,
                                        QStringLiteral("Network failures/errors: ") + networkCount }
                              .join(QLatin1Char('\n'))) });
    if (!evidence.ok())
        filed.warnings << evidence.error();
    if (const Result<void> committed = press.commit(); !committed.ok()) {
        qWarning().noquote() << "BrowserTabActions.submitBrowserBug:" << committed.error();
        return Failure { committed.error() };
    }
    capture.reset();
    for (const QString& warning : std::as_const(filed.warnings))
        qWarning().noquote() << "BrowserTabActions.submitBrowserBug:" << warning;
    return filed;
}
