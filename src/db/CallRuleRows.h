#pragma once

#include <QString>

// The calendar auto-recording rule of a workspace.
struct CallRecordingRuleRow
{
    QString id;
    QString scope;
    bool enabled = false;
    int startLeadSeconds = 60;
    int stopGraceSeconds = 120;
    bool requireMeetingApp = false;
    bool consentRequired = true;
    QString disclosureMode;
    qint64 updatedAt = 0;

    bool operator==(const CallRecordingRuleRow&) const = default;
};

// What the auto-recorder did for one calendar event.
struct CallAutoRecordStateRow
{
    QString id;
    QString calendarEventId;
    QString title;
    QString status;
    QString callId; // empty when no recording was started
    QString sourceApp;
    QString reason;
    qint64 updatedAt = 0;

    bool operator==(const CallAutoRecordStateRow&) const = default;
};
