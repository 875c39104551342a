#include "dev/terminal/DevTerminalRecords.h"

#include "base/Graphemes.h"
#include "base/OutsideText.h"
#include "base/Redaction.h"
#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "terminal/JexTerminalSession.h"

#include <QStringList>

namespace DevTerminalRecordsRules {
const QString module = QStringLiteral("dev");
const QString transcriptKind = QStringLiteral("terminal-transcript");

// Only a missing table is skipped quietly; a write that failed is reported.
bool skipped(const QString& table, LocalDB& db)
{
    return !db.tableExists(table);
}

// The shown shell may be one of a project deleted elsewhere (or of none): what it printed is that project's work, and
// filing it under the selected project would put it where it does not belong.
std::optional<Failure> strayShell(const DevWorkspaceController& controller, const JexTerminalSession& session,
                                  const QString& action)
{
    if (!DevSelections::isStray(controller.state(), &session))
        return std::nullopt;
    const QString owner
        = session.projectId() ? QStringLiteral("a project that no longer exists") : QStringLiteral("no project");
    return Failure { QStringLiteral("%1 failed: the shell \"%2\" is of %3, so nothing of it is filed under \"%4\".")
                         .arg(action, OutsideText::line(session.title(), OutsideText::wordUnits), owner,
                              DevSelections::projectTitle(*controller.selectedProject())) };
}
} // namespace DevTerminalRecordsRules

using namespace DevTerminalRecordsRules;

DevTerminalRecords::DevTerminalRecords(DevWorkspaceController& controller)
    : m_controller(controller)
{
}

QString DevTerminalRecords::terminalEvidenceBody(const QString& areaLabel, const QString& sessionTitle,
                                                 const QString& directory, const QString& transcript)
{
    return QStringLiteral("Area: ") + areaLabel + QStringLiteral("\nSession: ") + sessionTitle
        + QStringLiteral("\nDirectory: ") + directory + QStringLiteral("\n\nRecent terminal transcript:\n")
        + transcript;
}

QString DevTerminalRecords::terminalIssueTitle(const QString& transcript, const QString& fallback)
{
    QStringList lines;
    for (const QString& line : transcript.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    QString subject = fallback;
    if (!lines.isEmpty()) {
        subject = lines.last();
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            const QString lowered = line->toLower();
            if (lowered.contains(QLatin1String("error")) || lowered.contains(QLatin1String("failed"))
                || lowered.contains(QLatin1String("exception")) || lowered.contains(QLatin1String("fatal"))
                || lowered.contains(QLatin1String("denied"))) {
                subject = *line;
                break;
            }
        }
    }
    const QString title = QStringLiteral("Terminal issue: ") + subject;
    if (Graphemes::count(title) <= issueTitleLength)
        return title;
    return Graphemes::left(title, issueTitleLength).trimmed() + QStringLiteral("...");
}

QString DevTerminalRecords::sourceText() const
{
    return workConsoleAreaLabel(m_controller.context().area) + QStringLiteral(" Terminal");
}

Result<void> DevTerminalRecords::createTerminalWorkItem(const QString& kind, const QString& priority,
                                                        const QString& source)
{
    LocalDB* db = m_controller.dependencies().db;
    JexTerminalSession* session = m_controller.selectedLocalSession();
    if (!db || !m_controller.selectedProject() || !session)
        return {};
    const bool bug = kind == QLatin1String("bug");
    const QString action = bug ? QStringLiteral("Filing the terminal bug") : QStringLiteral("Filing the terminal task");
    if (const std::optional<Failure> stray = strayShell(m_controller, *session, action))
        return *stray;
    const QString transcript = session->transcript().maskedSnapshot(workItemCharacters);
    if (transcript.isEmpty())
        return {};
    const QString title = bug ? terminalIssueTitle(transcript, session->title())
                              : QStringLiteral("Follow up terminal output from ") + session->title();
    // One press, all or nothing: a refused row, or another program's write lock, leaves none written, so that
    // pressing again files the record once.
    LocalDB::Press press(*db, action);
    if (!press.isActive())
        return press.failure();
    const std::optional<QString> contextId = m_controller.workContextForFiling();
    const QString areaLabel = workConsoleAreaLabel(m_controller.context().area);
    QStringList failures;

    WorkQueries work(*db);
    std::optional<QString> itemId;
    if (!skipped(QStringLiteral("work_item"), *db) && !title.trimmed().isEmpty()) {
        NewWorkItem item;
        item.contextId = contextId;
        item.module = module;
        item.kind = kind;
        // The session's title and folder come from the shell too (a program sets the title): the whole row is masked.
        item.title = Redaction::redactSensitive(title);
        item.status = QStringLiteral("open");
        item.priority = priority;
        item.owner = bug ? QStringLiteral("unassigned") : QStringLiteral("Remy");
        item.source = QStringLiteral("terminal");
        item.summary = Redaction::mask(
            terminalEvidenceBody(areaLabel, session->title(), session->currentDirectory(), transcript));
        const Result<QString> written = work.insertWorkItem(item);
        if (written.ok())
            itemId = *written;
        else
            failures << written.error();
    }
    if (!skipped(QStringLiteral("work_evidence"), *db)) {
        NewWorkEvidence evidence;
        evidence.contextId = contextId;
        evidence.module = module;
        evidence.itemId = itemId;
        evidence.kind = transcriptKind;
        evidence.title = Redaction::redactSensitive(QStringLiteral("Terminal evidence from ") + session->title());
        evidence.source = source;
        evidence.summary = transcript;
        const Result<QString> written = work.insertWorkEvidence(evidence);
        if (!written.ok())
            failures << written.error();
    }
    // A failure is shown on the tab where the user pressed, so that tab stays.
    if (!failures.isEmpty())
        return Failure { failures.join(QLatin1Char('\n')) };
    const Result<void> committed = press.commit();
    m_controller.refresh(true);
    if (!committed.ok())
        return committed;
    m_controller.setWorkspaceTab(DevWorkspaceTab::Tasks);
    return {};
}

Result<void> DevTerminalRecords::createTerminalBug()
{
    return createTerminalWorkItem(QStringLiteral("bug"), QStringLiteral("high"), sourceText());
}

Result<void> DevTerminalRecords::createTerminalTask()
{
    return createTerminalWorkItem(QStringLiteral("task"), QStringLiteral("normal"), sourceText());
}

Result<void> DevTerminalRecords::saveTerminalTranscriptMemory()
{
    LocalDB* db = m_controller.dependencies().db;
    JexTerminalSession* session = m_controller.selectedLocalSession();
    if (!db || !m_controller.selectedProject() || !session)
        return {};
    const QString action = QStringLiteral("Proposing the memory");
    if (const std::optional<Failure> stray = strayShell(m_controller, *session, action))
        return *stray;
    const QString transcript = session->transcript().maskedSnapshot(memoryCharacters);
    if (transcript.isEmpty())
        return {};
    const QString body = Redaction::redactSensitive(terminalEvidenceBody(
        workConsoleAreaLabel(m_controller.context().area), session->title(), session->currentDirectory(), transcript));
    const Result<void> outcome = db->press(action, [&]() -> Result<void> {
        if (skipped(QStringLiteral("work_memory"), *db))
            return {};
        NewWorkMemory memory;
        memory.contextId = m_controller.workContextForFiling();
        memory.module = module;
        memory.kind = transcriptKind;
        memory.body = body;
        memory.source = sourceText();
        memory.confidence = QStringLiteral("medium");
        memory.owner = QStringLiteral("Remy");
        if (const Result<QString> written = WorkQueries(*db).insertWorkMemory(memory); !written.ok())
            return Failure { written.error() };
        return {};
    });
    m_controller.refresh(true);
    if (outcome.ok())
        m_controller.setWorkspaceTab(DevWorkspaceTab::Memory);
    return outcome;
}
