#pragma once

#include "AI/AssistantCall.h"
#include "base/Result.h"
#include "platform/SingleInstance.h"

#include <QString>

#include <functional>

class QObject;

class JexAI;

// "Ask Jex" from outside the window (the session bus, "pavonet --ask"): the question alone goes to the assistant
// under a fixed instruction, without any of the application's private data. GUI thread only.
class AskJexIntent final
{
public:
    AskJexIntent() = delete;

    static QString instructions();
    static QString emptyQuestionText();
    // A blank question is answered with emptyQuestionText() without asking the model; a back-end failure is the
    // failure. `done` runs later on the GUI thread.
    static AssistantCall perform(const JexAI& ai, const QString& question, QObject* context,
                                 std::function<void(Result<QString>)> done);
    // Answers the running instance's questions ("pavonet --ask") while `context` lives; a question whose asker went
    // away is dropped and its tool stopped.
    static SingleInstance::AskHandler socketHandler(const JexAI& ai, QObject* context);
};
