#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Rows of the shared work tables, written by the engines and agent tools; times there are ISO-8601 text.

// What a status change found: the row still had the status the caller saw and now has the new one; another writer
// had moved it meanwhile, so nothing was written; or no row of that id is left.
enum class WorkStatusChange { Changed, Moved, Gone };

// One work context of a module, with the counts of its open items, live sessions and live agents.
struct WorkContextRow
{
    QString id;
    QString module;
    QString kind;
    QString slug;
    QString title;
    QString subtitle;
    QString status;
    QString owner;
    QString externalRef;
    QString updatedAt;
    int openItems = 0;
    int liveSessions = 0;
    int liveAgents = 0;

    bool operator==(const WorkContextRow&) const = default;
};

// Which work items a list takes, tested in the query so that other rows never fill its limit: the kind holds one of
// `kindWords` (none of them with `withoutKindWords`), and, when `statuses` or `statusOrKindWords` are given, the
// status is one of `statuses` or the status or the kind holds one of `statusOrKindWords`. Words and statuses are
// lower-case and found in text of any letter case (SqlWordTest). Compared exactly instead, letter case included: the
// kind with `exactKind`, and the status (a missing one as empty) with `exactStatuses`, among them or, with
// `withoutExactStatuses`, none of them. What is empty tests nothing.
struct WorkItemTest
{
    QStringList kindWords {};
    bool withoutKindWords = false;
    QStringList statuses {};
    QStringList statusOrKindWords {};
    QString exactKind {};
    QStringList exactStatuses {};
    bool withoutExactStatuses = false;

    bool operator==(const WorkItemTest&) const = default;
};

// How many rows a context's lists stand for, whatever their limits (WorkQueries::countWorkLists).
struct WorkListCounts
{
    int items = 0;
    // Items whose status is not one of the closed ones given.
    int openItems = 0;
    int agents = 0;
    // Agents whose status is exactly "live" or "running".
    int liveAgents = 0;
    int evidence = 0;
    int decisions = 0;
    // Decisions "proposed" in any letter case.
    int proposedDecisions = 0;
    // Decisions whose risk is one of the high ones given.
    int highRiskDecisions = 0;
    int messages = 0;
    // Items that pass each test given, in the tests' order.
    QList<int> testedItems;

    bool operator==(const WorkListCounts&) const = default;
};

// How many rows of a module's work tables a search finds (WorkQueries::countWorkWithWords).
struct WorkWordCounts
{
    int contexts = 0;
    int items = 0;
    // Items whose status is not exactly "done".
    int itemsNotDone = 0;
    int decisions = 0;
    // Decisions whose status is exactly "proposed".
    int proposedDecisions = 0;
    int evidence = 0;

    bool operator==(const WorkWordCounts&) const = default;
};

struct WorkItemRecord
{
    QString id;
    QString contextId;
    QString module;
    QString kind;
    QString title;
    QString status;
    QString priority;
    QString owner;
    QString source;
    QString summary;
    QString updatedAt;

    bool operator==(const WorkItemRecord&) const = default;
};

struct WorkAgentRecord
{
    QString id;
    QString contextId;
    QString module;
    QString name;
    QString tool;
    QString role;
    QString status;
    QString currentTask;
    QString heartbeatAt;

    // The name a card shows: an agent registered without one still needs a title.
    QString displayName() const { return displayNameOf(name); }
    static QString displayNameOf(const QString& name)
    {
        return name.isEmpty() ? QStringLiteral("Unnamed agent") : name;
    }

    bool operator==(const WorkAgentRecord&) const = default;
};

struct WorkEvidenceRecord
{
    QString id;
    QString contextId;
    QString module;
    QString kind;
    QString title;
    QString source;
    QString uri;
    QString summary;
    QString createdAt;

    bool operator==(const WorkEvidenceRecord&) const = default;
};

struct WorkDecisionRecord
{
    QString id;
    QString contextId;
    QString module;
    QString title;
    QString status;
    QString proposal;
    QString rationale;
    QString risk;
    QString decidedBy;
    QString updatedAt;

    // The id shortened for approval rows: its prefixes and the first 6 characters of its last piece when that piece
    // has at least 7, else the first 14 characters.
    QString shortApprovalPrefix() const;

    bool operator==(const WorkDecisionRecord&) const = default;
};

// The state of one synchronisation source; times in milliseconds.
struct SyncHealthRow
{
    QString source;
    QString status;
    qint64 lastStartedAt = 0;
    qint64 lastFinishedAt = 0;
    qint64 cursor = 0;
    QString countsJson;
    QString lastError;

    bool operator==(const SyncHealthRow&) const = default;
};

struct WorkSessionRecord
{
    QString id;
    QString contextId;
    QString module;
    QString purpose;
    QString owner;
    QString tool;
    QString status;
    QString heartbeatAt;

    bool operator==(const WorkSessionRecord&) const = default;
};

struct WorkMemoryRecord
{
    QString id;
    QString contextId;
    QString module;
    QString kind;
    QString body;
    QString source;
    QString confidence;
    QString status;
    QString owner;
    QString updatedAt;

    bool operator==(const WorkMemoryRecord&) const = default;
};

struct WorkMessageRecord
{
    QString id;
    QString contextId;
    QString module;
    QString speaker;
    QString role;
    QString kind;
    QString body;
    QString status;
    QString createdAt;

    bool operator==(const WorkMessageRecord&) const = default;
};

// An agent as a screen registers it; one row per module, context (none counts as one value), name and tool.
struct WorkAgentRegistration
{
    std::optional<QString> contextId;
    QString module;
    QString name;
    QString tool;
    QString role;
    QString status;
    QString currentTask;
    std::optional<QString> sessionId;
};

// A session prepared for an agent; its id and times are made when it is written.
struct NewWorkSession
{
    std::optional<QString> contextId;
    QString module;
    QString purpose;
    QString owner;
    QString tool;
    QString endpoint;
};

// A work item to add; its id ("item:swift:" and a new lower-case UUID) and times are made when it is written.
struct NewWorkItem
{
    std::optional<QString> contextId;
    QString module;
    QString kind;
    QString title;
    QString status;
    QString priority;
    QString owner;
    std::optional<QString> sessionId;
    QString source;
    QString summary;
    QString dueAt;
    QString metadataJson = QStringLiteral("{}");
};

// A piece of evidence to add; its id ("ev:swift:" and a new lower-case UUID) and time are made when it is written.
struct NewWorkEvidence
{
    std::optional<QString> contextId;
    QString module;
    std::optional<QString> itemId;
    std::optional<QString> sessionId;
    QString kind;
    QString title;
    QString source;
    QString uri;
    QString summary;
    QString metadataJson = QStringLiteral("{}");
};

// A memory entry to propose for approval; its id ("mem:swift:" and a new lower-case UUID) and times are made when it is
// written, and it starts "proposed", unverified.
struct NewWorkMemory
{
    std::optional<QString> contextId;
    QString module;
    QString kind;
    QString body;
    QString source;
    QString confidence;
    QString owner;
};

// A context as a screen saves it; one row per module and slug.
struct WorkContextDraft
{
    QString module;
    QString slug;
    QString kind;
    QString title;
    QString subtitle;
    QString owner;
    QString externalRef;
};

// A decision proposed for someone to approve before anything is done.
struct WorkDecisionProposal
{
    std::optional<QString> contextId;
    QString module;
    QString title;
    QString proposal;
    QString rationale;
    QString risk;
};
