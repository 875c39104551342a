#pragma once

#include "platform/OnDeviceModel.h"

// Linux has no system language model: never ready, and every request fails at once with the reason.
class UnavailableOnDeviceModel final : public OnDeviceModel
{
public:
    bool isReady() const override { return false; }
    QString unavailableReason() const override;
    void respond(const QString& instructions, const QString& prompt, TextDone done) override;
    void respondGenerating(const QString& instructions, const QString& prompt, const QJsonObject& schema,
                           ContentDone done) override;
};
