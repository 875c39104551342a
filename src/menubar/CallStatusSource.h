#pragma once

#include <QObject>
#include <QString>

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

signals:
    void changed();
};
