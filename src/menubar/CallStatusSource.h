#pragma once

#include "db/CallRuleRows.h"

#include <QObject>
#include <QString>
#include <QStringList>

// What the tray's Calls tab shows of the call recorder and the meeting auto-recorder besides their lists: the
// recorder's phase and status lines, system audio, and the calendar auto-record rule. The recorder and the
// auto-recorder implement it once they land; until then IdleCallStatus gives their state at rest. GUI thread only.
class CallStatusSource : public QObject
{
    Q_OBJECT

public:
    enum class Phase { Idle, Recording, Transcribing, Summarizing, Ready, Failed };

    using QObject::QObject;

    virtual Phase phase() const = 0;
    virtual QString statusText() const = 0;
    virtual bool systemAudioEnabled() const = 0;
    virtual QString systemAudioStatus() const = 0;
    virtual bool autoRecordEnabled() const = 0;
    virtual QString autoRecordStatus() const = 0;
    // Each time the panel is shown.
    virtual void refresh() = 0;

    // The recorder's running call and its controls, and the auto-recorder's rule and controls. The defaults are the
    // recorder at rest with nothing to control: the cards then show their state and disable their controls.
    virtual bool canControl() const { return false; }
    virtual bool isRecording() const { return false; }
    virtual QString activeTitle() const { return {}; }
    virtual double elapsed() const { return 0; }
    virtual void startRecording(const QString& title) { Q_UNUSED(title) }
    virtual void stopRecording() { }
    virtual void cancelRecording() { }
    virtual void setSystemAudioEnabled(bool enabled) { Q_UNUSED(enabled) }
    virtual CallRecordingRuleRow autoRecordRule() const;
    virtual QString matchedEventTitle() const { return {}; }
    virtual QStringList runningMeetingApps() const { return {}; }
    virtual void setAutoRecordEnabled(bool enabled) { Q_UNUSED(enabled) }
    virtual void setRequireMeetingApp(bool required) { Q_UNUSED(required) }
    virtual void setStartLeadSeconds(int seconds) { Q_UNUSED(seconds) }
    virtual void setStopGraceSeconds(int seconds) { Q_UNUSED(seconds) }
    virtual void refreshAutoRecorder() { }

signals:
    void changed();
};
