#pragma once

#include <QObject>

#include <functional>

// Access to the microphone. The answer always comes later, on the GUI thread, never inside request(), and only
// while `context` still exists.
class MicrophonePermission
{
public:
    virtual ~MicrophonePermission() = default;

    virtual void request(QObject* context, std::function<void(bool granted)> answer) = 0;

    // Linux asks no per-application permission: the answer is "granted", on the next turn of the event loop. A missing
    // device shows up as a recording that fails to start.
    static MicrophonePermission& system();
};
