#pragma once

#include "base/Result.h"

#include <QJsonObject>
#include <QString>

#include <functional>

// The system's own language model, when the platform has one. Readiness is asked anew on every call because a model
// can become available while the application runs. GUI thread only. Each answer uses a fresh session, so nothing
// carries over between calls; `done` runs once, later, on the GUI thread.
class OnDeviceModel
{
public:
    using TextDone = std::function<void(Result<QString>)>;
    using ContentDone = std::function<void(Result<QJsonObject>)>;

    virtual ~OnDeviceModel() = default;

    virtual bool isReady() const = 0;
    // Why the model cannot be used; empty when it is ready.
    virtual QString unavailableReason() const = 0;
    // The answer text exactly as produced.
    virtual void respond(const QString& instructions, const QString& prompt, TextDone done) = 0;
    // Guided generation: a record with the properties the schema names, as generated content.
    virtual void respondGenerating(const QString& instructions, const QString& prompt, const QJsonObject& schema,
                                   ContentDone done)
        = 0;
};
