#pragma once

#include "menubar/CallStatusSource.h"

#include <QPointer>

class CallRecorder;
class MeetingAutoRecorder;

// The tray's recording cards over the application's call recorder and meeting auto-recorder.
class RecorderCallStatus final : public CallStatusSource
{
    Q_OBJECT

public:
    RecorderCallStatus(CallRecorder* calls, MeetingAutoRecorder* autoRecorder, QObject* parent = nullptr);

    Phase phase() const override;
    QString statusText() const override;
    bool systemAudioEnabled() const override;
    QString systemAudioStatus() const override;
    bool autoRecordEnabled() const override;
    QString autoRecordStatus() const override;
    void refresh() override;

    bool canControl() const override;
    bool isRecording() const override;
    QString activeTitle() const override;
    double elapsed() const override;
    void startRecording(const QString& title) override;
    void stopRecording() override;
    void cancelRecording() override;
    void setSystemAudioEnabled(bool enabled) override;
    CallRecordingRuleRow autoRecordRule() const override;
    QString matchedEventTitle() const override;
    QStringList runningMeetingApps() const override;
    void setAutoRecordEnabled(bool enabled) override;
    void setRequireMeetingApp(bool required) override;
    void setStartLeadSeconds(int seconds) override;
    void setStopGraceSeconds(int seconds) override;
    void refreshAutoRecorder() override;

private:
    QPointer<CallRecorder> m_calls;
    QPointer<MeetingAutoRecorder> m_autoRecorder;
};
