#pragma once

#include <QObject>

// The call recording store: microphone and system audio, transcripts and summaries.
class CallRecorder final : public QObject
{
    Q_OBJECT

public:
    explicit CallRecorder(QObject* parent = nullptr);

    // Stops a running recording when the application quits, keeping what was recorded.
    void stopForQuit();
};
