#pragma once

#include <QtGlobal>
#include <QtTest>

// A test that needs an outside tool (ffmpeg, espeak-ng, xdotool, pulseaudio, the pocketsphinx model) skips without
// it on a developer's machine. CI sets PAVONET_REQUIRE_TOOLS=1, and there the same test fails instead, so a run
// cannot pass by skipping what it was meant to check.
namespace RequiredTool {
inline bool required()
{
    return qEnvironmentVariableIntValue("PAVONET_REQUIRE_TOOLS") == 1;
}
} // namespace RequiredTool

#define PAVONET_SKIP_WITHOUT_TOOL(reason)                                                                              \
    do {                                                                                                               \
        if (RequiredTool::required())                                                                                  \
            QFAIL(reason);                                                                                             \
        QSKIP(reason);                                                                                                 \
    } while (false)
