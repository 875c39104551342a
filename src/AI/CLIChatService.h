#pragma once

#include "AI/AssistantCall.h"
#include "base/Result.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

// The command-line assistant `codex`, run once per answer as a child process in a read-only, throw-away setting.
// The request goes in on standard input (never on the command line, where other users could read it and where its
// size is capped); the working folder and the answer file live in a fresh private folder removed afterwards; the tool
// runs in a process group of its own that is killed whenever it ends, after a time limit, a cancel or an answer.
// At most maxConcurrentRuns tools run at once; later calls wait in order. GUI thread only; nothing blocks.
class CLIChatService final
{
public:
    using AnswerDone = std::function<void(Result<QString>)>;

    CLIChatService() = delete;

    static constexpr int defaultTimeoutSeconds = 120;
    // A larger setting is taken as this: no answer is worth waiting an hour for, and the milliseconds stay in range.
    static constexpr int maxTimeoutSeconds = 3600;
    // An answer file larger than this is refused unread: no assistant text is that long, and reading a huge one
    // would hold the memory of all of it.
    static constexpr qint64 maxAnswerBytes = 1024 * 1024;
    // A real tool is a large process: more calls than this wait for a place, in the order they came.
    static constexpr int maxConcurrentRuns = 4;
    static constexpr const char* timeoutSettingKey = "Pavonet.assistant.codexTimeoutSeconds";
    // How much of the child's standard error reaches the log after a failed run: its private prompt may be echoed.
    static constexpr int loggedStderrChars = 400;

    // The fixed places first, then every folder of PATH, in order.
    static QStringList codexCandidates();
    // The first candidate that is an executable file; read anew every time.
    static std::optional<QString> codexPath();
    // The setting, clamped to 1 to maxTimeoutSeconds; the default when it is missing, not a number or not positive.
    static int timeoutSeconds();

    // Private folders of runs whose application was killed, and the helpers still working in them; run at start.
    static void removeStaleFolders();

    // Runs the tool once, or later when maxConcurrentRuns already run; the time limit counts from this call. `done`
    // runs once on the GUI thread with the answer file's text exactly as written (read on a
    // worker), or the failure, unless the call is cancelled first or `context` is gone.
    static AssistantCall respond(const QString& instructions, const QString& prompt, QObject* context, AnswerDone done);

    static QString unavailableText();
    static QString failedText(const QString& reason);
};
