#pragma once

#include "db/CallRows.h"
#include "db/ProposalRows.h"
#include "menubar/CallStatusSource.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

class CallRecorder;

// The Calls tab: the recorder, auto-record and system-audio states, the recent recordings and the pending call
// proposals, as the stores publish them. Reads no table itself.
class CallsTabController final : public QObject
{
    Q_OBJECT

public:
    static constexpr int recentRowLimit = 6;
    static constexpr int proposalRowLimit = 8;

    CallsTabController(CallRecorder* calls, CallStatusSource* status, QObject* parent = nullptr);

    CallStatusSource* status() const { return m_status; }
    QList<CallRecordingRow> recentCalls() const;
    QList<CRMUpdateProposalRow> pendingProposals() const;

    // "Idle", "Recording", ..., "Needs attention" for a failure whatever its message.
    static QString phaseText(CallStatusSource::Phase phase);
    // Whole minutes and seconds, "%02d:%02d", minutes not wrapped into hours; negative counts as 0.
    static QString formatElapsed(double seconds);
    // "<date> · <duration> · <capture mode>".
    static QString detailLine(const CallRecordingRow& call, const QDateTime& now);
    // The start time, with the short date first unless it is on the day of `now`.
    static QString formatDate(qint64 ms, const QDateTime& now);

signals:
    void changed();

private:
    QPointer<CallRecorder> m_calls;
    QPointer<CallStatusSource> m_status;
};
