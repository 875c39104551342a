#pragma once

#include "db/WorkRows.h"

#include <QList>
#include <QString>

// What the work console's rows and cards show, already reduced to display texts with their fallbacks. Each record is
// identified by its `id`. Records made from a database row carry the row's id, so the same row gives an equal record
// on every read and its row on screen is updated in place rather than rebuilt; the few records that have no row
// (metrics, quick actions) carry an id that their texts decide.

struct WorkContextSeed
{
    QString id;
    QString group;
    QString title;
    QString subtitle;
    QString meta;
    QString tag;

    bool operator==(const WorkContextSeed&) const = default;
};

struct WorkMetricSeed
{
    QString id;
    QString label;
    QString value;
    QString sub;
    QString icon; // symbol name

    bool operator==(const WorkMetricSeed&) const = default;
};

struct WorkAgentSeed
{
    QString id;
    QString name;
    QString tool;
    QString task;

    // The stored name stays as it is (a launch passes it on); cards show a title even for none.
    QString displayName() const { return WorkAgentRecord::displayNameOf(name); }

    bool operator==(const WorkAgentSeed&) const = default;
};

struct WorkItemSeed
{
    QString id;
    QString kind;
    QString title;
    QString status;
    QString priority;
    QString owner;
    QString summary;
    QString updatedAt;

    bool operator==(const WorkItemSeed&) const = default;
};

// The first items of a list chosen in the query, and how many items the list holds in all, past its limit too.
struct WorkItemList
{
    QList<WorkItemSeed> items;
    int total = 0;

    bool operator==(const WorkItemList&) const = default;
};

struct WorkEvidenceSeed
{
    QString id;
    QString title;
    QString kind;
    QString source;

    bool operator==(const WorkEvidenceSeed&) const = default;
};

struct WorkDecisionSeed
{
    QString id;
    QString title;
    QString status;
    QString risk;
    QString proposal;

    bool operator==(const WorkDecisionSeed&) const = default;
};

struct WorkMemorySeed
{
    QString id;
    QString kind;
    QString body;
    QString status;
    QString source;

    bool operator==(const WorkMemorySeed&) const = default;
};

struct WorkSessionSeed
{
    QString id;
    QString title;
    QString tool;
    QString status;

    bool operator==(const WorkSessionSeed&) const = default;
};

struct WorkQuickActionSeed
{
    QString id;
    QString title;
    QString subtitle;

    bool operator==(const WorkQuickActionSeed&) const = default;
};

struct WorkChatSeed
{
    QString id;
    QString speaker;
    QString body;
    bool isOwner = false;

    bool operator==(const WorkChatSeed&) const = default;
};

// One line of the Ops timeline; `id` is "decision:", "evidence:" or "message:" followed by the row's id.
struct OpsTimelineEvent
{
    QString id;
    QString label;
    QString title;
    QString detail;

    bool operator==(const OpsTimelineEvent&) const = default;
};

// The mapping from the work tables' rows to the records above. Pure; safe on any thread.
class WorkSeeds final
{
public:
    WorkSeeds() = delete;

    static WorkContextSeed context(const WorkContextRow& row);
    // The rail group of a context of that kind (else that status): capitalized, "Other" when blank.
    static QString contextGroup(const QString& kindOrStatus);
    // The context's title; for one stored without a title its slug, else its id, so it is never shown blank.
    static QString contextTitle(const WorkContextRow& row);
    static WorkItemSeed item(const WorkItemRecord& row);
    // The item's title as one plain line; "Untitled" for one stored without, as the hub's rows show it, so its row is
    // never blank. Decisions and evidence carry their titles as one plain line too.
    static QString itemTitle(const WorkItemRecord& row);
    static WorkAgentSeed agent(const WorkAgentRecord& row);
    static WorkEvidenceSeed evidence(const WorkEvidenceRecord& row);
    static WorkDecisionSeed decision(const WorkDecisionRecord& row);
    static WorkMemorySeed memory(const WorkMemoryRecord& row);
    static WorkSessionSeed session(const WorkSessionRecord& row);
    static WorkChatSeed chat(const WorkMessageRecord& row);

    // Each word's first letter upper case and its other letters lower case; blanks, tabs and line breaks separate
    // words and are kept.
    static QString capitalized(const QString& text);
};
