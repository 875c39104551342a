#include "platform/UnavailableOnDeviceModel.h"

#include "platform/FailLater.h"

QString UnavailableOnDeviceModel::unavailableReason() const
{
    return QStringLiteral("This computer has no on-device language model.");
}

void UnavailableOnDeviceModel::respond(const QString&, const QString&, TextDone done)
{
    failLater(std::move(done), unavailableReason());
}

void UnavailableOnDeviceModel::respondGenerating(const QString&, const QString&, const QJsonObject&, ContentDone done)
{
    failLater(std::move(done), unavailableReason());
}
