#include "platform/UnavailableOnDeviceModel.h"

#include <QTimer>

QString UnavailableOnDeviceModel::unavailableReason() const
{
    return QStringLiteral("This computer has no on-device language model; answers come from the codex CLI.");
}

void UnavailableOnDeviceModel::respond(const QString&, const QString&, TextDone done)
{
    QTimer::singleShot(0, [done = std::move(done), reason = unavailableReason()] { done(Failure { reason }); });
}

void UnavailableOnDeviceModel::respondGenerating(const QString&, const QString&, const QJsonObject&, ContentDone done)
{
    QTimer::singleShot(0, [done = std::move(done), reason = unavailableReason()] { done(Failure { reason }); });
}
