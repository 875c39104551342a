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
// size is capped); the working folder and the answer file live in a fresh private folder removed afterwards; a time
// limit and cancellation both kill the child's whole process group. GUI thread only; nothing blocks.
class CLIChatService final
{
public:
    using AnswerDone = std::function<void(Result<QString>)>;

    CLIChatService() = delete;

    static constexpr int defaultTimeoutSeconds = 120;
    static constexpr const char* timeoutSettingKey = "Pavonet.assistant.codexTimeoutSeconds";
    // How much of the child's standard error reaches the log after a failed run: its private prompt may be echoed.
    static constexpr int loggedStderrChars = 400;

    // The fixed places first, then every folder of PATH, in order.
    static QStringList codexCandidates();
    // The first candidate that is an executable file; read anew every time.
    static std::optional<QString> codexPath();
    static int timeoutSeconds();

    // Runs the tool once. `done` runs once on the GUI thread with the answer file's text exactly as written, or the
    // failure, unless the call is cancelled first or `context` is gone.
    static AssistantCall respond(const QString& instructions, const QString& prompt, QObject* context, AnswerDone done);

    static QString unavailableText();
    static QString failedText(const QString& reason);
};
