#pragma once

#include "base/Result.h"
#include "db/CallRuleRows.h"

#include <QString>

#include <optional>

class LocalDB;

// The rule by which calls of calendar meetings are recorded, and what the auto-recorder did per event, over the
// application's connection. Built where used; holds nothing but the connection.
class CallRuleQueries final
{
public:
    explicit CallRuleQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // The active workspace's calendar rule, created disabled on first read. Each workspace has its own row; the
    // first one created keeps the id "calendar-default", later ones get "calendar-default:" ids, so a writer changes
    // the rule by the id read here. When no row can be read the rule comes back disabled: nothing records a call
    // unless the user turned it on.
    CallRecordingRuleRow fetchCallRecordingRule();
    // What the auto-recorder did for the event in the active workspace; none when nothing yet.
    std::optional<CallAutoRecordStateRow> callAutoRecordState(const QString& eventId);
    // Writes the rule's settings to the rule row of that id in the active workspace.
    Result<void> updateCallRecordingRule(const CallRecordingRuleRow& rule);
    // Records what the auto-recorder did for an event. An empty call id or source app keeps the stored one; the
    // first start time is kept; a stop time, once set, is replaced only by a newer one.
    Result<void> writeAutoRecordState(const QString& eventId, const QString& title, const QString& status,
                                      const QString& callId, const QString& sourceApp, const QString& reason,
                                      std::optional<qint64> startedAt, std::optional<qint64> stoppedAt);

private:
    // Part of the read above: a rule that cannot be created is read as the disabled fallback.
    void ensureDefaultCallRecordingRule(const QString& workspaceId);

    LocalDB& m_db;
};
