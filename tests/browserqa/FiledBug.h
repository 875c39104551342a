#pragma once

#include "browserqa/BrowserTabActions.h"

#include "TestWait.h"

#include <QtTest>

// Create Bug Task, waited for: `capture` is what the press passes and becomes what it hands back.
inline Result<BrowserBugFiled> filedBug(BrowserTabActions& actions, const BrowserQaProject& project,
                                        const BrowserBugReport& report, std::optional<BrowserBugCapture>& capture)
{
    std::optional<Result<BrowserBugFiled>> outcome;
    actions.submitBrowserBug(project, report, capture,
                             [&](Result<BrowserBugFiled> filed, std::optional<BrowserBugCapture> kept) {
                                 outcome = std::move(filed);
                                 capture = std::move(kept);
                             });
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, TestWait::timeoutMs))
        return Failure { QStringLiteral("Create Bug Task gave no answer") };
    return *outcome;
}
