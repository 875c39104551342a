#pragma once

#include "base/Result.h"

#include <QString>

class DevWorkspaceController;

// Turns what happened in the selected shell into shared work records of the selected project's dev context: a task
// or a bug with the transcript attached as evidence, or a proposed memory entry. The transcript is masked
// (Redaction) before it is written. GUI thread only; each record's rows are one press on the application's connection
// (LocalDB::Press), all or nothing: while another program holds the write lock, or when one of them is refused, none
// is written and the failure says so.
class DevTerminalRecords final
{
public:
    // How much of the shell's newest output each record quotes.
    static constexpr int workItemCharacters = 3200;
    static constexpr int memoryCharacters = 6000;
    static constexpr int issueTitleLength = 96;

    explicit DevTerminalRecords(DevWorkspaceController& controller);

    // "Area: <label>", the session's title and folder, then the transcript.
    static QString terminalEvidenceBody(const QString& areaLabel, const QString& sessionTitle, const QString& directory,
                                        const QString& transcript);
    // "Terminal issue: " and the last line that mentions an error, a failure, an exception, "fatal" or "denied"
    // (else the last line, else `fallback`), cut to 96 characters.
    static QString terminalIssueTitle(const QString& transcript, const QString& fallback);

    // The records' origin: the area label followed by " Terminal".
    QString sourceText() const;

    // A work item of the kind with the masked transcript as evidence, then the Tasks tab. Nothing happens without a
    // project, a shell or output; a missing table skips only its own row. A failure names each write that failed and
    // leaves the other row unwritten too. Each record refuses a shell of no listed project (DevSelections::isStray),
    // naming it.
    Result<void> createTerminalWorkItem(const QString& kind, const QString& priority, const QString& source);
    Result<void> createTerminalBug();
    Result<void> createTerminalTask();
    // A proposed memory entry holding the evidence body of the newest 6000 characters, then the Memory tab.
    Result<void> saveTerminalTranscriptMemory();

private:
    DevWorkspaceController& m_controller;
};
