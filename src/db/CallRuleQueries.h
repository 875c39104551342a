#pragma once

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

private:
    // Part of the read above: a rule that cannot be created is read as the disabled fallback.
    void ensureDefaultCallRecordingRule(const QString& workspaceId);

    LocalDB& m_db;
};
