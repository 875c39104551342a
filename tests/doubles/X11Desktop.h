#pragma once

#include "platform/MicrophonePermission.h"

#include "TestWait.h"

#include <QMetaObject>
#include <QProcess>
#include <QStringList>

// What the tests on a private X display share: keys pressed and text typed with xdotool, and a microphone that is
// always allowed (its answer comes on the next turn of the loop, as the desktop's would).
inline bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(TestWait::timeoutMs) && process.exitCode() == 0;
}

class GrantedMicrophone final : public MicrophonePermission
{
public:
    void request(QObject* context, std::function<void(bool)> answer) override
    {
        QMetaObject::invokeMethod(
            context, [answer] { answer(true); }, Qt::QueuedConnection);
    }
};
