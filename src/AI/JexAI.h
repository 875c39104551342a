#pragma once

#include "AI/AssistantCall.h"
#include "base/Result.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class OnDeviceModel;
class QObject;

// The one place every assistant feature gets its text from: the on-device model when it is ready, else the
// command-line assistant, else an error. The choice is made anew for every call and a failure is never retried on
// the other back-end. GUI thread only.
class JexAI final
{
public:
    using AnswerDone = std::function<void(Result<QString>)>;
    using ContentDone = std::function<void(Result<QJsonObject>)>;

    JexAI() = delete;

    // The application hands in the platform's model once at start-up; without one the model is never ready.
    static void setOnDeviceModel(OnDeviceModel* model);
    static bool onDeviceReady();

    // The name of the back-end that would answer now, or nothing.
    static std::optional<QString> availableName();
    // availableName(), or "JexAI" when none would. Read when a call starts, it names the back-end that answers it.
    static QString answeringName();
    // Why the on-device model cannot be used, or nothing when it can.
    static std::optional<QString> unavailableReason();

    // One answer for an instruction and a prompt, passed on exactly. `done` runs once on the GUI thread, later,
    // unless the returned call is cancelled first or `context` is gone.
    static AssistantCall respond(const QString& instructions, const QString& prompt, QObject* context, AnswerDone done);
    // Guided generation of a record with the schema's properties; only the on-device model can do it.
    static AssistantCall respondGenerating(const QString& instructions, const QString& prompt,
                                           const QJsonObject& schema, QObject* context, ContentDone done);

    static QString onDeviceName();
    static QString cliName();
    // No back-end at all (and the on-device model asked while not ready).
    static QString unavailableText();
};
