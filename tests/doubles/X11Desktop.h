#pragma once

#include "platform/MicrophonePermission.h"

#include "TestWait.h"
#include "doubles/RequiredTool.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

// A class on the private X display (tests/doubles/with-xvfb) skips without one, or without xdotool, on a developer's
// machine and fails in CI: with-xvfb says why it started no Xvfb, and a run outside it has Qt's offscreen platform.
#define PAVONET_SKIP_WITHOUT_X11_DESKTOP(what)                                                                         \
    do {                                                                                                               \
        if (!qEnvironmentVariableIsEmpty("PAVONET_NO_XVFB"))                                                           \
            PAVONET_SKIP_WITHOUT_TOOL(qPrintable(QStringLiteral("No X display for the " what " test: ")                \
                                                 + qEnvironmentVariable("PAVONET_NO_XVFB")));                          \
        if (QGuiApplication::platformName() != QLatin1String("xcb"))                                                   \
            PAVONET_SKIP_WITHOUT_TOOL("The " what " test runs only on an X display, under tests/doubles/with-xvfb.");  \
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())                                       \
            PAVONET_SKIP_WITHOUT_TOOL("xdotool is not installed, so no key can be pressed.");                          \
    } while (false)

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
