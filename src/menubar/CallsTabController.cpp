#include "menubar/CallsTabController.h"

#include "base/RelTime.h"
#include "calendar/CallRecorder.h"

#include <QLocale>

#include <cmath>

namespace {
using namespace Qt::StringLiterals;
} // namespace

CallsTabController::CallsTabController(CallRecorder* calls, CallStatusSource* status, QObject* parent)
    : QObject(parent)
    , m_calls(calls)
    , m_status(status)
{
    if (calls) {
        connect(calls, &CallRecorder::recentCallsChanged, this, &CallsTabController::changed);
        connect(calls, &CallRecorder::pendingProposalsChanged, this, &CallsTabController::changed);
    }
    if (status)
        connect(status, &CallStatusSource::changed, this, &CallsTabController::changed);
}

QList<CallRecordingRow> CallsTabController::recentCalls() const
{
    return m_calls ? m_calls->recentCalls() : QList<CallRecordingRow>();
}

QList<CRMUpdateProposalRow> CallsTabController::pendingProposals() const
{
    return m_calls ? m_calls->pendingProposals() : QList<CRMUpdateProposalRow>();
}

QString CallsTabController::phaseText(CallStatusSource::Phase phase)
{
    switch (phase) {
    case CallStatusSource::Phase::Idle:
        return u"Idle"_s;
    case CallStatusSource::Phase::Recording:
        return u"Recording"_s;
    case CallStatusSource::Phase::Transcribing:
        return u"Transcribing"_s;
    case CallStatusSource::Phase::Summarizing:
        return u"Summarizing"_s;
    case CallStatusSource::Phase::Ready:
        return u"Ready"_s;
    case CallStatusSource::Phase::Failed:
        return u"Needs attention"_s;
    }
    return {};
}

QString CallsTabController::formatElapsed(double seconds)
{
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::trunc(qMin(seconds, 1e15))) : 0;
    return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}

QString CallsTabController::formatDate(qint64 ms, const QDateTime& now)
{
    return relTime(ms, now);
}

QString CallsTabController::detailLine(const CallRecordingRow& call, const QDateTime& now)
{
    const QString duration = call.durationMs < 1 ? u"recording"_s : formatElapsed(double(call.durationMs) / 1000.0);
    return formatDate(call.startedAt, now) + u" \u00B7 "_s + duration + u" \u00B7 "_s + call.captureMode;
}
