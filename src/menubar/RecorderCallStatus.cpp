#include "menubar/RecorderCallStatus.h"

#include "calendar/CallRecorder.h"
#include "calendar/MeetingAutoRecorder.h"

RecorderCallStatus::RecorderCallStatus(CallRecorder* calls, MeetingAutoRecorder* autoRecorder, QObject* parent)
    : CallStatusSource(parent)
    , m_calls(calls)
    , m_autoRecorder(autoRecorder)
{
    if (calls)
        connect(calls, &CallRecorder::changed, this, &CallStatusSource::changed);
    if (autoRecorder)
        connect(autoRecorder, &MeetingAutoRecorder::changed, this, &CallStatusSource::changed);
}

CallStatusSource::Phase RecorderCallStatus::phase() const
{
    if (!m_calls)
        return Phase::Idle;
    switch (m_calls->phase()) {
    case CallRecorderPhase::Idle:
        return Phase::Idle;
    case CallRecorderPhase::Recording:
        return Phase::Recording;
    case CallRecorderPhase::Transcribing:
        return Phase::Transcribing;
    case CallRecorderPhase::Summarizing:
        return Phase::Summarizing;
    case CallRecorderPhase::Ready:
        return Phase::Ready;
    case CallRecorderPhase::Failed:
        return Phase::Failed;
    }
    return Phase::Idle;
}

QString RecorderCallStatus::statusText() const
{
    return m_calls ? m_calls->statusText() : QString();
}

bool RecorderCallStatus::systemAudioEnabled() const
{
    return m_calls && m_calls->systemAudioEnabled();
}

QString RecorderCallStatus::systemAudioStatus() const
{
    return m_calls ? m_calls->systemAudioStatus() : QString();
}

bool RecorderCallStatus::autoRecordEnabled() const
{
    return m_autoRecorder && m_autoRecorder->rule().enabled;
}

QString RecorderCallStatus::autoRecordStatus() const
{
    return m_autoRecorder ? m_autoRecorder->statusText() : QString();
}

void RecorderCallStatus::refresh()
{
    if (m_calls)
        m_calls->refresh();
    refreshAutoRecorder();
}

bool RecorderCallStatus::canControl() const
{
    return m_calls && m_autoRecorder;
}

bool RecorderCallStatus::isRecording() const
{
    return m_calls && m_calls->isRecording();
}

QString RecorderCallStatus::activeTitle() const
{
    return m_calls ? m_calls->activeTitle() : QString();
}

double RecorderCallStatus::elapsed() const
{
    return m_calls ? m_calls->elapsed() : 0;
}

void RecorderCallStatus::startRecording(const QString& title)
{
    if (m_calls)
        m_calls->start(title, CallRecordingContext::manual());
}

void RecorderCallStatus::stopRecording()
{
    if (m_calls)
        m_calls->stop();
}

void RecorderCallStatus::cancelRecording()
{
    if (m_calls)
        m_calls->cancelActiveRecording();
}

void RecorderCallStatus::setSystemAudioEnabled(bool enabled)
{
    if (m_calls)
        m_calls->setSystemAudioEnabled(enabled);
}

CallRecordingRuleRow RecorderCallStatus::autoRecordRule() const
{
    return m_autoRecorder ? m_autoRecorder->rule() : MeetingAutoRecorder::defaultRule();
}

QString RecorderCallStatus::matchedEventTitle() const
{
    return m_autoRecorder ? m_autoRecorder->matchedEventTitle() : QString();
}

QStringList RecorderCallStatus::runningMeetingApps() const
{
    QStringList names;
    if (m_autoRecorder) {
        for (const MeetingAppCandidate& app : m_autoRecorder->runningMeetingApps())
            names << app.name;
    }
    return names;
}

void RecorderCallStatus::setAutoRecordEnabled(bool enabled)
{
    if (m_autoRecorder)
        m_autoRecorder->setEnabled(enabled);
}

void RecorderCallStatus::setRequireMeetingApp(bool required)
{
    if (m_autoRecorder)
        m_autoRecorder->setRequireMeetingApp(required);
}

void RecorderCallStatus::setStartLeadSeconds(int seconds)
{
    if (m_autoRecorder)
        m_autoRecorder->setStartLeadSeconds(seconds);
}

void RecorderCallStatus::setStopGraceSeconds(int seconds)
{
    if (m_autoRecorder)
        m_autoRecorder->setStopGraceSeconds(seconds);
}

void RecorderCallStatus::refreshAutoRecorder()
{
    if (m_autoRecorder)
        m_autoRecorder->refresh();
}
