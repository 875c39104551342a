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
// the other back-end. The application makes one over the platform's model and hands it to every assistant feature.
// GUI thread only.
class JexAI final
{
public:
    using AnswerDone = std::function<void(Result<QString>)>;
    using ContentDone = std::function<void(Result<QJsonObject>)>;

    // The platform's model, which outlives this object; without one the model is never ready.
    explicit JexAI(OnDeviceModel* model = nullptr);

    bool onDeviceReady() const;

    // The name of the back-end that would answer now, or nothing.
    std::optional<QString> availableName() const;
    // availableName(), or "JexAI" when none would. Read when a call starts, it names the back-end that answers it.
    QString answeringName() const;
    // Why the on-device model cannot be used, or nothing when it can.
    std::optional<QString> unavailableReason() const;

    // One answer for an instruction and a prompt, passed on exactly. `done` runs once on the GUI thread, later,
    // unless the returned call is cancelled first or `context` is gone.
    AssistantCall respond(const QString& instructions, const QString& prompt, QObject* context, AnswerDone done) const;
    // Guided generation of a record with the schema's properties; only the on-device model can do it.
    AssistantCall respondGenerating(const QString& instructions, const QString& prompt, const QJsonObject& schema,
                                    QObject* context, ContentDone done) const;

    static QString onDeviceName();
    static QString cliName();
    // No back-end at all (and the on-device model asked while not ready).
    static QString unavailableText();

private:
    OnDeviceModel* m_model;
};
